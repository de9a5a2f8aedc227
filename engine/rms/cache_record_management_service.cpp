/*
 * Makes requests that are all built on the one serializer, tracer and client facade held by the
 * service. CreateRequest checks nothing and has no stub path, so a cache without an answer shows
 * only when the request is used.
 */
#include "engine/rms/cache_record_management_service.h"

#include "engine/rms/qarn_cached_rms_request.h"

namespace ostrel {
namespace mardel {
namespace rms {

CacheRecordManagementService::CacheRecordManagementService(tova::IBinarySerializer2* serializer,
                                                           qarn::facade::IQarnClientFacade* facade,
                                                           tova::ITracer* tracer)
    : tova::TracerProvider(tracer), m_serializer(serializer), m_facade(facade) {}

std::shared_ptr<phishing::rms::IRequest> CacheRecordManagementService::CreateRequest() {
  return std::make_shared<QarnCachedRmsRequest>(m_serializer.get(), GetTracer(), m_facade.get());
}

}  // namespace rms
}  // namespace mardel
}  // namespace ostrel
