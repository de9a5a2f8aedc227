/*
 * Picks and builds the record-management service from what a service locator offers. The lookups
 * run in a fixed order and stop as soon as the choice is settled. Whatever the locator lacks, the
 * caller gets a service object and not null.
 */
#include "engine/rms/record_management_services.h"

#include "engine/rms/async_record_management_service.h"
#include "engine/rms/cache_record_management_service.h"
#include "engine/rms/rms_trace_line.h"
#include "tova/object/object_ptr.h"
#include "tova/object/service_providers.h"

namespace ostrel {
namespace mardel {
namespace rms {
namespace {

// The service I of `locator`, owned by the handle; a missing one traces `missing` at 700.
template <typename I>
tova::ObjectPtr<I> Lookup(tova::IServiceLocator* locator, tova::ITracer* tracer,
                          const char* missing) {
  // Adopt takes over the reference the lookup hands out, so the holder's release is the one that
  // balances it.
  auto service = tova::ObjectPtr<I>::Adopt(tova::detail::LookupService<I>(locator));
  if (!service) RmsTraceLine(tracer, tova::trace::kLevelCall) << missing;
  return service;
}

}  // namespace

std::shared_ptr<phishing::rms::IRecordManagementService> MakeAsyncRecordManagementService(
    tova::IBinarySerializer2* serializer, qarn::IAsyncRequesterFactory* factory,
    tova::ITracer* tracer) {
  // Returned as the interface, so callers need not include the concrete class.
  return std::make_shared<AsyncRecordManagementService>(serializer, factory, tracer);
}

std::shared_ptr<phishing::rms::IRecordManagementService> MakeCacheRecordManagementService(
    tova::IBinarySerializer2* serializer, qarn::facade::IQarnClientFacade* facade,
    tova::ITracer* tracer) {
  return std::make_shared<CacheRecordManagementService>(serializer, facade, tracer);
}

std::shared_ptr<phishing::rms::IRecordManagementService> MakeRecordManagementService(
    tova::IServiceLocator* locator, tova::ITracer* tracer) {
  // Looked up first because both real services need it. Without it neither the factory nor the
  // facade is asked for, and just one line is traced.
  const auto serializer = Lookup<tova::IBinarySerializer2>(
      locator, tracer, "tova::IBinarySerializer2 is missing on a service locator");
  if (!serializer) return phishing::rms::MakeRecordManagementServiceStub();
  const auto factory = Lookup<qarn::IAsyncRequesterFactory>(
      locator, tracer, "qarn::IAsyncRequesterFactory is missing on a service locator");
  // The holders keep both pointers alive while the service is being constructed.
  if (factory) return MakeAsyncRecordManagementService(serializer.get(), factory.get(), tracer);
  // Reached only without a factory, so a host that also lacks the facade gets two trace lines
  // before the stub.
  const auto facade = Lookup<qarn::facade::IQarnClientFacade>(
      locator, tracer, "qarn::facade::IQarnClientFacade is missing on a service locator");
  if (facade) return MakeCacheRecordManagementService(serializer.get(), facade.get(), tracer);
  return phishing::rms::MakeRecordManagementServiceStub();
}

}  // namespace rms
}  // namespace mardel
}  // namespace ostrel
