// A verdict-change request over the host's asynchronous cloud requester: Send queues every
// check, has the host send the whole batch at once, then waits for the answers one check after
// the other and reports them in check order, on the calling thread. Every host reference lives
// in an owning holder, so an exception leaving Send (serializer, handler, memory) releases
// them all. One page check's thread uses a request.
#ifndef ENGINE_RMS_QARN_ASYNC_RMS_REQUEST_H_
#define ENGINE_RMS_QARN_ASYNC_RMS_REQUEST_H_

#include <cstdint>

#include "engine/rms/rms_async_request_callback.h"
#include "engine/rms/rms_request_base.h"
#include "host_api/qarn/async_requester.h"
#include "tova/object/object_ptr.h"

namespace ostrel {
namespace mardel {
namespace rms {

// One queued check of an asynchronous Send.
struct PendingCheck {
  uint64_t index;
  tova::ObjectPtr<RmsAsyncRequestCallbackObject> callback;
  // Declared last: released before the callback.
  tova::ObjectPtr<qarn::OperationController> controller;
};

class QarnAsyncRmsRequest final : public RmsRequestBase {
 public:
  // Takes a reference to each; `requester` is not null.
  QarnAsyncRmsRequest(tova::IBinarySerializer2* serializer, tova::ITracer* tracer,
                      qarn::IAsyncRequester* requester);

  // Host failures are traced and cost only the checks they concern.
  void Send(phishing::rms::IResponseHandler* handler) override;

 private:
  // Queues the check at `index`; false when the host did not take it.
  bool Queue(size_t index, PendingCheck& pending);
  void Answer(const PendingCheck& pending, phishing::rms::IResponseHandler* handler);

  tova::ObjectPtr<qarn::IAsyncRequester> m_requester;
};

}  // namespace rms
}  // namespace mardel
}  // namespace ostrel

#endif  // ENGINE_RMS_QARN_ASYNC_RMS_REQUEST_H_
