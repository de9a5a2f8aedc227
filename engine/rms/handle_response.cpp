/*
 * Turns the action bits of one decoded answer into a trace line and, for two of the actions, a
 * handler call. The asynchronous and the cached request both end here, once per decoded answer.
 */
#include "engine/rms/handle_response.h"

#include <cstdint>

#include "engine/rms/rms_trace_line.h"

namespace ostrel {
namespace mardel {
namespace rms {

void HandleResponse(const RmsRequestBase& request, phishing::rms::IResponseHandler* handler,
                    size_t index, const qarn::change_verdict::VerdictChangeResponse& response) {
  const uint32_t actions = response.actions;
  const auto& check = request.GetCheck(index);
  tova::ITracer* tracer = request.GetTracer();
  // Bits are tested one at a time, so an answer with both known bits counts as TurnOffForever, and
  // unknown bits beside a known one are ignored.
  if ((actions & TurnOffForever) != 0) {
    RmsTraceLine(tracer, tova::trace::kLevelCall) << check << " returns TurnOffForever";
    handler->OnResponse(static_cast<uint32_t>(index), true);
  } else if ((actions & ConvertToSilent) != 0) {
    RmsTraceLine(tracer, tova::trace::kLevelCall) << check << " returns ConvertToSilent";
    handler->OnResponse(static_cast<uint32_t>(index), false);
  } else if (actions == None) {
    RmsTraceLine(tracer, tova::trace::kLevelDetail) << check << " returns None";
  } else {
    // An answer of 0x18 has neither known bit and ends here, traced with its full value.
    RmsTraceLine(tracer, tova::trace::kLevelWarning)
        << check << " returns unexpected action flags 0x" << TracedHex{actions};
  }
}

}  // namespace rms
}  // namespace mardel
}  // namespace ostrel
