// One cloud answer of a verdict-change check to the engine's response handler: traces the
// action and makes at most one OnResponse call. Runs on the request's thread, inside Send;
// exceptions of the handler pass through.
#ifndef ENGINE_RMS_HANDLE_RESPONSE_H_
#define ENGINE_RMS_HANDLE_RESPONSE_H_

#include <cstddef>

#include "engine/rms/record_management.h"
#include "engine/rms/rms_request_base.h"
#include "engine/rms/verdict_change_records.h"

namespace ostrel {
namespace mardel {
namespace rms {

// TurnOffForever (tested first) and ConvertToSilent call the handler; None and any other value
// only trace.
void HandleResponse(const RmsRequestBase& request, phishing::rms::IResponseHandler* handler,
                    size_t index, const qarn::change_verdict::VerdictChangeResponse& response);

}  // namespace rms
}  // namespace mardel
}  // namespace ostrel

#endif  // ENGINE_RMS_HANDLE_RESPONSE_H_
