// Construction of the record-management service, as the session factory does it once when it
// is constructed. Each service takes its own references; the caller keeps (and releases) its
// own. The tracer is the host tracer itself: the services' lines carry no prefix. Any thread.
#ifndef ENGINE_RMS_RECORD_MANAGEMENT_SERVICES_H_
#define ENGINE_RMS_RECORD_MANAGEMENT_SERVICES_H_

#include <memory>

#include "engine/rms/record_management.h"
#include "host_api/qarn/async_requester.h"
#include "host_api/qarn/client_facade.h"
#include "host_api/tova/ibinary_serializer.h"
#include "host_api/tova/iservice_locator.h"
#include "host_api/tova/itracer.h"

namespace ostrel {
namespace mardel {
namespace rms {

std::shared_ptr<phishing::rms::IRecordManagementService> MakeAsyncRecordManagementService(
    tova::IBinarySerializer2* serializer, qarn::IAsyncRequesterFactory* factory,
    tova::ITracer* tracer);

std::shared_ptr<phishing::rms::IRecordManagementService> MakeCacheRecordManagementService(
    tova::IBinarySerializer2* serializer, qarn::facade::IQarnClientFacade* facade,
    tova::ITracer* tracer);

// The service the host's locator allows (key 0 for every lookup): without a binary serializer
// the stub; otherwise the asynchronous service when the requester factory is there (the facade
// is then not looked up), else the cached one over the facade, else the stub. Each missing
// interface gets one level-700 line on `tracer`. The looked-up references are released before
// it returns.
std::shared_ptr<phishing::rms::IRecordManagementService> MakeRecordManagementService(
    tova::IServiceLocator* locator, tova::ITracer* tracer);

}  // namespace rms
}  // namespace mardel
}  // namespace ostrel

#endif  // ENGINE_RMS_RECORD_MANAGEMENT_SERVICES_H_
