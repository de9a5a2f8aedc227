// The record-management service over the cache of the host's cloud client facade: its
// requests answer from the facade's cache. CreateRequest makes no host call and may run on
// several threads at once.
#ifndef ENGINE_RMS_CACHE_RECORD_MANAGEMENT_SERVICE_H_
#define ENGINE_RMS_CACHE_RECORD_MANAGEMENT_SERVICE_H_

#include <memory>

#include "engine/rms/record_management.h"
#include "host_api/qarn/client_facade.h"
#include "host_api/tova/ibinary_serializer.h"
#include "host_api/tova/itracer.h"
#include "tova/object/object_ptr.h"
#include "tova/object/service_providers.h"

namespace ostrel {
namespace mardel {
namespace rms {

class CacheRecordManagementService final : public phishing::rms::IRecordManagementService,
                                           private tova::TracerProvider {
 public:
  // Takes a reference to each; serializer and facade are not null, the tracer may be.
  CacheRecordManagementService(tova::IBinarySerializer2* serializer,
                               qarn::facade::IQarnClientFacade* facade, tova::ITracer* tracer);

  std::shared_ptr<phishing::rms::IRequest> CreateRequest() override;

 private:
  tova::ObjectPtr<tova::IBinarySerializer2> m_serializer;
  // Declared last: released first.
  tova::ObjectPtr<qarn::facade::IQarnClientFacade> m_facade;
};

}  // namespace rms
}  // namespace mardel
}  // namespace ostrel

#endif  // ENGINE_RMS_CACHE_RECORD_MANAGEMENT_SERVICE_H_
