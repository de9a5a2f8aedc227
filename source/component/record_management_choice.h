// The record-management service a session factory gives every engine it loads, chosen once at
// construction from what the host offers: the asynchronous cloud service over the host's
// requester factory, else the cached service over its client facade, else the stub; without a
// binary serializer always the stub. Called by the session factory's constructor; any thread.
#ifndef SOURCE_COMPONENT_RECORD_MANAGEMENT_CHOICE_H_
#define SOURCE_COMPONENT_RECORD_MANAGEMENT_CHOICE_H_

#include <memory>

#include "engine/rms/record_management.h"
#include "host_api/tova/ibinary_serializer.h"
#include "host_api/tova/iservice_locator.h"
#include "host_api/tova/itracer.h"

namespace ostrel {
namespace mardel {
namespace rms {

// Interface ids of the host's cloud entry points.
constexpr tova::iid_t kAsyncRequesterFactoryIid = 0xf0a7c2e5;  // qarn::IAsyncRequesterFactory
constexpr tova::iid_t kQarnClientFacadeIid = 0xeafd34bf;       // qarn::facade::IQarnClientFacade

// Looks the host services up in order (service key 0) and traces each missing one at 700 to
// `tracer`; the references it took are released once the service holds its own. Never empty.
std::shared_ptr<phishing::rms::IRecordManagementService> MakeRecordManagementService(
    tova::IServiceLocator* locator, tova::ITracer* tracer);

// The two cloud services; each takes its own references to its arguments.
std::shared_ptr<phishing::rms::IRecordManagementService> MakeAsyncRecordManagementService(
    tova::IBinarySerializer2* serializer, tova::IObject* requesterFactory, tova::ITracer* tracer);
std::shared_ptr<phishing::rms::IRecordManagementService> MakeCacheRecordManagementService(
    tova::IBinarySerializer2* serializer, tova::IObject* clientFacade, tova::ITracer* tracer);

}  // namespace rms
}  // namespace mardel
}  // namespace ostrel

#endif  // SOURCE_COMPONENT_RECORD_MANAGEMENT_CHOICE_H_
