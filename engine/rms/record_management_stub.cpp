/*
 * Provides a service that accepts checks and drops them, so callers need no null test when no real
 * service can be built.
 */
#include "engine/rms/record_management.h"

namespace phishing {
namespace rms {
namespace {

class RmsRequestStub final : public IRequest {
 public:
  // The repeated 0 cannot tell checks apart, which does not matter here because Send never reports
  // an index.
  uint32_t AddCheck(const std::string&) override { return 0; }
  uint32_t AddCheck(uint64_t) override { return 0; }
  void Send(IResponseHandler*) override {}
};

class RecordManagementServiceStub final : public IRecordManagementService {
 public:
  std::shared_ptr<IRequest> CreateRequest() override { return MakeRequestStub(); }
};

}  // namespace

std::shared_ptr<IRequest> MakeRequestStub() { return std::make_shared<RmsRequestStub>(); }

std::shared_ptr<IRecordManagementService> MakeRecordManagementServiceStub() {
  return std::make_shared<RecordManagementServiceStub>();
}

}  // namespace rms
}  // namespace phishing
