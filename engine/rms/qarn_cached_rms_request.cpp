/*
 * Answers a batch from the facade's cache, finishing each check before the next begins. A check is
 * serialized and looked up; a hit is decoded and passed to HandleResponse, while a miss or a
 * failure leaves only a trace line. A failed lookup does not stop the loop, but an exception does.
 */
#include "engine/rms/qarn_cached_rms_request.h"

#include "engine/rms/handle_response.h"
#include "engine/rms/rms_trace_line.h"
#include "engine/rms/verdict_change_serialization.h"
#include "tova/rtl/basic_string.h"
#include "tova/rtl/vector.h"

namespace ostrel {
namespace mardel {
namespace rms {

QarnCachedRmsRequest::QarnCachedRmsRequest(tova::IBinarySerializer2* serializer,
                                           tova::ITracer* tracer,
                                           qarn::facade::IQarnClientFacade* facade)
    : RmsRequestBase(serializer, tracer), m_facade(facade) {}

void QarnCachedRmsRequest::Send(phishing::rms::IResponseHandler* handler) {
  for (size_t index = 0; index < GetCheckCount(); ++index) SendCheck(index, handler);
}

void QarnCachedRmsRequest::SendCheck(size_t index, phishing::rms::IResponseHandler* handler) {
  const auto& check = GetCheck(index);
  const tova::string8_t name("V");
  // The facade fills it; its destruction frees the bytes through the allocator left in it.
  tova::types::vector_t<uint8_t> response;
  tova::result_code_t result;
  {
    // Has to outlive the facade call, because the range is built from its begin and end; it is
    // freed before the answer is decoded.
    const tova::types::vector_t<uint8_t> bytes = SerializeRequest(check, GetSerializer());
    const qarn::ByteRange range{bytes.begin(), bytes.end()};
    result = m_facade->CheckCachedRequest(&name, &range, &response);
  }
  // Only 0 is a hit. A miss is 1, which is not negative either, so a test for result >= 0 would
  // try to decode an answer on a miss. Other positive values are traced as failures.
  if (result == 0) {
    RmsTraceLine(GetTracer(), tova::trace::kLevelDetail) << check << " was found in qarn cache";
    const qarn::change_verdict::VerdictChangeResponse answer{
        DeserializeResponse(response.begin(), response.end(), GetSerializer())};
    HandleResponse(*this, handler, index, answer);
  } else if (result == 1) {
    RmsTraceLine(GetTracer(), tova::trace::kLevelDetail)
        << check << " was missing in qarn cache so IQarnClientFacade cache update request was made";
  } else {
    RmsTraceLine(GetTracer(), tova::trace::kLevelWarning)
        << "IQarnClientFacade::CheckCachedRequest " << check << " failed with error "
        << TracedResult{result};
  }
}

}  // namespace rms
}  // namespace mardel
}  // namespace ostrel
