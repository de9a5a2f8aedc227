/*
 * Runs a batch of checks in three phases: queue each check, send the queue, then wait for and
 * answer each queued check. A PendingCheck carries the check's index, callback and controller from
 * the first phase to the last. Failures reported as result codes end in a trace line, while
 * exceptions from serializing, deserializing or the handler pass out of Send.
 */
#include "engine/rms/qarn_async_rms_request.h"

#include <utility>
#include <vector>

#include "engine/rms/handle_response.h"
#include "engine/rms/rms_trace_line.h"
#include "engine/rms/verdict_change_serialization.h"

namespace ostrel {
namespace mardel {
namespace rms {

using tova::trace::kLevelDetail;
using tova::trace::kLevelWarning;

QarnAsyncRmsRequest::QarnAsyncRmsRequest(tova::IBinarySerializer2* serializer,
                                         tova::ITracer* tracer, qarn::IAsyncRequester* requester)
    : RmsRequestBase(serializer, tracer), m_requester(requester) {}

void QarnAsyncRmsRequest::Send(phishing::rms::IResponseHandler* handler) {
  RmsTraceLine(GetTracer(), kLevelDetail) << "Send";
  std::vector<PendingCheck> pending;
  pending.reserve(GetCheckCount());
  for (size_t index = 0; index < GetCheckCount(); ++index) {
    PendingCheck check{index, {}, {}};
    // A refused check is left out but the others keep their own index: if check 1 of three fails
    // here, the handler can still get 0 and 2.
    if (Queue(index, check)) pending.push_back(std::move(check));
  }
  // Also called when nothing was queued. A failure ends Send before the first Wait, so no check of
  // the batch is answered.
  const tova::result_code_t sent = m_requester->SendQueuedRequests(0, 0);
  if (sent < 0) {
    RmsTraceLine(GetTracer(), kLevelWarning)
        << "IAsyncRequester::SendQueuedRequests failed with error " << TracedResult{sent};
    return;
  }
  for (const PendingCheck& check : pending) Answer(check, handler);
}

bool QarnAsyncRmsRequest::Queue(size_t index, PendingCheck& pending) {
  // The holder owns the callback before SerializeRequest gets a chance to throw.
  pending.callback = tova::ObjectPtr<RmsAsyncRequestCallbackObject>::Adopt(
      tova::MakeObject<RmsAsyncRequestCallback>());
  tova::result_code_t result;
  {
    // The range is built from this vector's begin and end, so the vector has to live through
    // MakeAsyncRequest; the block frees it right after.
    const tova::types::vector_t<uint8_t> bytes = SerializeRequest(GetCheck(index), GetSerializer());
    const qarn::ByteRange range{bytes.begin(), bytes.end()};
    result = m_requester->MakeAsyncRequest(0, 0, &range, 0, 0, pending.callback->Primary(),
                                           pending.controller.put());
  }
  // A host that claims success without a controller leaves nothing to wait on.
  if (result >= 0 && !pending.controller) result = tova::eUnexpected;
  if (result < 0) {
    RmsTraceLine(GetTracer(), kLevelWarning)
        << "IAsyncRequester::MakeAsyncRequest " << GetCheck(index) << " failed with error "
        << TracedResult{result};
    return false;
  }
  RmsTraceLine(GetTracer(), kLevelDetail)
      << GetCheck(index) << " was sent asynchronously with result " << TracedResult{result};
  return true;
}

void QarnAsyncRmsRequest::Answer(const PendingCheck& pending,
                                 phishing::rms::IResponseHandler* handler) {
  const auto& check = GetCheck(pending.index);
  const tova::result_code_t waited = pending.controller->Wait();
  if (waited < 0) {
    RmsTraceLine(GetTracer(), kLevelWarning) << "OperationController::Wait failed for " << check
                                             << " with error " << TracedResult{waited};
    return;
  }
  // Wait's result covers only the waiting. The check's own result comes from the callback and
  // still reads eNotInitialized if the host never completed it.
  const RmsAsyncRequestCallback::Outcome outcome = pending.callback->GetOutcome();
  if (outcome.result < 0) {
    RmsTraceLine(GetTracer(), kLevelWarning)
        << check << " failed with error " << TracedResult{outcome.result};
    return;
  }
  // These pointers go into the local copy, which a later completion cannot change.
  const uint8_t* bytes = outcome.response.data();
  const qarn::change_verdict::VerdictChangeResponse response{
      DeserializeResponse(bytes, bytes + outcome.response.size(), GetSerializer())};
  HandleResponse(*this, handler, pending.index, response);
}

}  // namespace rms
}  // namespace mardel
}  // namespace ostrel
