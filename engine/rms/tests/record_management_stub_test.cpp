/*
 * Shows that the stub service makes a separate request each time, and that such a request numbers
 * nothing and leaves the handler uncalled.
 */
#include <gtest/gtest.h>

#include "engine/rms/record_management.h"

namespace phishing {
namespace rms {
namespace {

class CountingHandler : public IResponseHandler {
 public:
  void OnResponse(uint32_t, bool) override { ++calls; }
  int calls = 0;
};

TEST(RecordManagementStubTest, RequestsKeepNothingAndNeverAnswer) {
  const auto service = MakeRecordManagementServiceStub();
  const auto request = service->CreateRequest();
  ASSERT_NE(request, nullptr);
  // The first request is still alive here, so equal pointers would mean that one object is shared.
  EXPECT_NE(service->CreateRequest(), request);
  EXPECT_EQ(request->AddCheck("rule"), 0u);
  EXPECT_EQ(request->AddCheck(uint64_t{0xba7816bf8f01cfea}), 0u);
  EXPECT_EQ(request->AddCheck("other"), 0u);
  CountingHandler handler;
  request->Send(&handler);
  // With nothing to report, the handler may be null.
  request->Send(nullptr);
  EXPECT_EQ(handler.calls, 0);
}

}  // namespace
}  // namespace rms
}  // namespace phishing
