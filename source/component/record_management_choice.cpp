/*
 * Asks the locator for one host service after another and builds the first record-management
 * service whose needs are met. The serializer is looked up first because both cloud services take
 * it. With a serializer and only the client facade on offer, the requester factory is traced as
 * missing and the cached service is made.
 */
#include "source/component/record_management_choice.h"

#include "source/component/service/trace_line.h"
#include "tova/object/object_ptr.h"
#include "tova/trace/trace_record.h"

namespace ostrel {
namespace mardel {
namespace rms {

namespace {

// The service `iid` with the caller's reference, or an empty pointer when the host lacks it.
template <typename I>
tova::ObjectPtr<I> Lookup(tova::IServiceLocator* locator, tova::iid_t iid) {
  void* service = nullptr;
  if (locator->GetInterface(iid, 0, &service) < 0) return {};
  // The lookup has already added a reference; Adopt takes that one over instead of adding another.
  return tova::ObjectPtr<I>::Adopt(static_cast<I*>(service));
}

void TraceMissing(tova::ITracer* tracer, const char* name) {
  TraceLine(tracer, tova::trace::kLevelCall) << name << " is missing on a service locator";
}

}  // namespace

std::shared_ptr<phishing::rms::IRecordManagementService> MakeRecordManagementService(
    tova::IServiceLocator* locator, tova::ITracer* tracer) {
  auto serializer = Lookup<tova::IBinarySerializer2>(locator, tova::IBinarySerializer2::IID);
  if (!serializer) {
    TraceMissing(tracer, "tova::IBinarySerializer2");
    return phishing::rms::MakeRecordManagementServiceStub();
  }
  // Held as a plain IObject, since this code only passes it on and calls nothing on it.
  auto requesterFactory = Lookup<tova::IObject>(locator, kAsyncRequesterFactoryIid);
  if (requesterFactory) {
    return MakeAsyncRecordManagementService(serializer.get(), requesterFactory.get(), tracer);
  }
  TraceMissing(tracer, "qarn::IAsyncRequesterFactory");
  auto facade = Lookup<tova::IObject>(locator, kQarnClientFacadeIid);
  if (facade) return MakeCacheRecordManagementService(serializer.get(), facade.get(), tracer);
  TraceMissing(tracer, "qarn::facade::IQarnClientFacade");
  return phishing::rms::MakeRecordManagementServiceStub();
}

}  // namespace rms
}  // namespace mardel
}  // namespace ostrel
