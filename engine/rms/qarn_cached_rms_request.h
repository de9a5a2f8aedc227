// A verdict-change request over the cache of the host's cloud client facade: Send answers each
// check from the cache at once, in check order, on the calling thread; a check missing from the
// cache gets no answer for this page while the facade refreshes its cache for later ones.
// One page check's thread uses a request.
#ifndef ENGINE_RMS_QARN_CACHED_RMS_REQUEST_H_
#define ENGINE_RMS_QARN_CACHED_RMS_REQUEST_H_

#include "engine/rms/rms_request_base.h"
#include "host_api/qarn/client_facade.h"
#include "tova/object/object_ptr.h"

namespace ostrel {
namespace mardel {
namespace rms {

class QarnCachedRmsRequest final : public RmsRequestBase {
 public:
  // Takes a reference to each; `facade` is not null.
  QarnCachedRmsRequest(tova::IBinarySerializer2* serializer, tova::ITracer* tracer,
                       qarn::facade::IQarnClientFacade* facade);

  // Facade failures are traced and cost only the check they concern.
  void Send(phishing::rms::IResponseHandler* handler) override;

 private:
  void SendCheck(size_t index, phishing::rms::IResponseHandler* handler);

  tova::ObjectPtr<qarn::facade::IQarnClientFacade> m_facade;
};

}  // namespace rms
}  // namespace mardel
}  // namespace ostrel

#endif  // ENGINE_RMS_QARN_CACHED_RMS_REQUEST_H_
