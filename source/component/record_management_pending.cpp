// Stand-ins for the two cloud record-management services until they are built: each gives the
// stub service. Alone in its file; delete it when the real services arrive.
#include "source/component/record_management_choice.h"

namespace ostrel {
namespace mardel {
namespace rms {

std::shared_ptr<phishing::rms::IRecordManagementService> MakeAsyncRecordManagementService(
    tova::IBinarySerializer2* /*serializer*/, tova::IObject* /*requesterFactory*/,
    tova::ITracer* /*tracer*/) {
  return phishing::rms::MakeRecordManagementServiceStub();
}

std::shared_ptr<phishing::rms::IRecordManagementService> MakeCacheRecordManagementService(
    tova::IBinarySerializer2* /*serializer*/, tova::IObject* /*clientFacade*/,
    tova::ITracer* /*tracer*/) {
  return phishing::rms::MakeRecordManagementServiceStub();
}

}  // namespace rms
}  // namespace mardel
}  // namespace ostrel
