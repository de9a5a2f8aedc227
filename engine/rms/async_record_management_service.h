// The record-management service over the host's asynchronous cloud requester: every request
// gets a requester of its own, or a request stub when the host cannot make one or the cloud
// service is switched off (decided anew for every request). Holds nothing that changes after
// construction: CreateRequest may run on several threads at once.
#ifndef ENGINE_RMS_ASYNC_RECORD_MANAGEMENT_SERVICE_H_
#define ENGINE_RMS_ASYNC_RECORD_MANAGEMENT_SERVICE_H_

#include <memory>

#include "engine/rms/record_management.h"
#include "host_api/qarn/async_requester.h"
#include "host_api/tova/ibinary_serializer.h"
#include "host_api/tova/itracer.h"
#include "tova/object/object_ptr.h"
#include "tova/object/service_providers.h"

namespace ostrel {
namespace mardel {
namespace rms {

class AsyncRecordManagementService final : public phishing::rms::IRecordManagementService,
                                           private tova::TracerProvider {
 public:
  // Takes a reference to each; serializer and factory are not null, the tracer may be.
  AsyncRecordManagementService(tova::IBinarySerializer2* serializer,
                               qarn::IAsyncRequesterFactory* factory, tova::ITracer* tracer);

  std::shared_ptr<phishing::rms::IRequest> CreateRequest() override;

 private:
  tova::ObjectPtr<tova::IBinarySerializer2> m_serializer;
  // Declared last: released first.
  tova::ObjectPtr<qarn::IAsyncRequesterFactory> m_factory;
};

}  // namespace rms
}  // namespace mardel
}  // namespace ostrel

#endif  // ENGINE_RMS_ASYNC_RECORD_MANAGEMENT_SERVICE_H_
