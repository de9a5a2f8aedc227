/*
 * Makes request objects, each on a requester newly obtained from the host's factory. CreateRequest
 * first asks for the requester, then whether the service is disabled, and only then wraps it with
 * the shared serializer and tracer. When either step says no, it traces a line and returns a
 * request stub instead of throwing.
 */
#include "engine/rms/async_record_management_service.h"

#include "engine/rms/qarn_async_rms_request.h"
#include "engine/rms/rms_trace_line.h"
#include "tova/rtl/basic_string.h"

namespace ostrel {
namespace mardel {
namespace rms {

AsyncRecordManagementService::AsyncRecordManagementService(tova::IBinarySerializer2* serializer,
                                                           qarn::IAsyncRequesterFactory* factory,
                                                           tova::ITracer* tracer)
    : tova::TracerProvider(tracer), m_serializer(serializer), m_factory(factory) {}

std::shared_ptr<phishing::rms::IRequest> AsyncRecordManagementService::CreateRequest() {
  const tova::string8_t name("V");
  tova::ObjectPtr<qarn::IAsyncRequester> requester;
  tova::result_code_t result = m_factory->CreateAsyncRequester(&name, 1, nullptr, requester.put());
  // A host that claims success without a requester gives nothing to send through.
  if (result >= 0 && !requester) result = tova::eUnexpected;
  // Only negative codes are failures. A null requester was given one above, so past this branch
  // the pointer is set and can be called.
  if (result < 0) {
    RmsTraceLine(GetTracer(), tova::trace::kLevelWarning)
        << "Creation qarn::IAsyncRequester failed with error " << TracedResult{result};
    return phishing::rms::MakeRequestStub();
  }
  // A switched-off service is an expected state, so it is traced at the call level and not as a
  // warning.
  if (requester->IsServiceDisabled() != 0) {
    RmsTraceLine(GetTracer(), tova::trace::kLevelCall) << "Qarn service is not enabled";
    return phishing::rms::MakeRequestStub();
  }
  return std::make_shared<QarnAsyncRmsRequest>(m_serializer.get(), GetTracer(), requester.get());
}

}  // namespace rms
}  // namespace mardel
}  // namespace ostrel
