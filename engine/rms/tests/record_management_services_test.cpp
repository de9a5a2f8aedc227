/*
 * Checks how a record management service is chosen from what the host's locator offers, and what
 * kind of request each service makes. The locator is filled with fakes, the service is built, and
 * dynamic_cast tells a real service or request from a stub. Reference counts on the shared fakes
 * show who holds what at each stage, and the trace lines show why a stub was given. Whatever goes
 * missing or fails, the caller still gets a usable object and not a null pointer.
 */
#include "engine/rms/record_management_services.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/rms/async_record_management_service.h"
#include "engine/rms/cache_record_management_service.h"
#include "engine/rms/qarn_async_rms_request.h"
#include "engine/rms/qarn_cached_rms_request.h"
#include "engine/rms/tests/rms_test_support.h"
#include "testing/fake_host/fake_async_requester.h"
#include "testing/fake_host/fake_binary_serializer.h"
#include "testing/fake_host/fake_client_facade.h"
#include "testing/fake_host/fake_locator.h"
#include "testing/fake_host/fake_tracer.h"

namespace ostrel {
namespace mardel {
namespace rms {
namespace {

using fake_host::FakeAsyncRequester;
using fake_host::FakeAsyncRequesterFactory;
using fake_host::FakeBinarySerializer;
using fake_host::FakeLocator;
using fake_host::FakeQarnClientFacade;
using fake_host::FakeTracer;
using testing::SendLines;

// The leading number is the trace level that SendLines puts before the text, so a change of level
// fails the comparison too.
constexpr char kNoSerializer[] = "700 tova::IBinarySerializer2 is missing on a service locator";
constexpr char kNoFactory[] = "700 qarn::IAsyncRequesterFactory is missing on a service locator";
constexpr char kNoFacade[] = "700 qarn::facade::IQarnClientFacade is missing on a service locator";

class RecordManagementServicesTest : public ::testing::Test {
 protected:
  // A service or request made in a test is local to it and already destroyed here, so a count
  // above zero means a reference was leaked.
  void TearDown() override {
    EXPECT_EQ(serializer.RefCount(), 0);
    EXPECT_EQ(factory.RefCount(), 0);
    EXPECT_EQ(facade.RefCount(), 0);
    EXPECT_EQ(requester.RefCount(), 0);
    EXPECT_EQ(requester.ControllerReferences(), 0);
    EXPECT_EQ(tracer.RefCount(), 0);
    EXPECT_EQ(tracer.OutstandingRecords(), 0u);
  }

  FakeTracer tracer{1000};
  FakeLocator locator;
  FakeBinarySerializer serializer;
  FakeAsyncRequester requester;
  // Unless a test sets a failure, the factory hands out this one requester, which lets its
  // reference count stand for the requests alive.
  FakeAsyncRequesterFactory factory{&requester};
  FakeQarnClientFacade facade;
};

TEST_F(RecordManagementServicesTest, TheHostsOffersChooseTheService) {
  enum class Kind { kStub, kAsync, kCached };
  struct Case {
    bool serializer, factory, facade;
    Kind kind;
    std::vector<std::string> lines;
    size_t facadeLookups;
  };
  // The serializer comes first: without it the result is a stub and the facade is not looked up.
  // With a factory the service is async, again without asking for the facade. The facade is looked
  // up once, and only when the factory is missing; if it is missing as well, both are traced and a
  // stub is made.
  const Case cases[] = {
      {false, true, true, Kind::kStub, {kNoSerializer}, 0},
      {true, true, true, Kind::kAsync, {}, 0},
      {true, false, true, Kind::kCached, {kNoFactory}, 1},
      {true, false, false, Kind::kStub, {kNoFactory, kNoFacade}, 1},
      {false, false, false, Kind::kStub, {kNoSerializer}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(&c - cases));
    FakeLocator host;
    if (c.serializer) host.Register(tova::IBinarySerializer2::IID, &serializer);
    if (c.factory) host.Register(qarn::IAsyncRequesterFactory::IID, &factory);
    if (c.facade) host.Register(qarn::facade::IQarnClientFacade::IID, &facade);
    tracer.Clear();

    auto service = MakeRecordManagementService(&host, &tracer);
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(SendLines(tracer), c.lines);
    EXPECT_EQ(host.LookupCount(qarn::facade::IQarnClientFacade::IID), c.facadeLookups);
    for (const auto& lookup : host.LookupLog()) EXPECT_EQ(lookup.serviceKey, 0u);
    // Even the shortest path asks for the serializer, so the log has at least one entry.
    EXPECT_EQ(host.LookupLog().empty(), false);

    const bool async = dynamic_cast<AsyncRecordManagementService*>(service.get()) != nullptr;
    const bool cached = dynamic_cast<CacheRecordManagementService*>(service.get()) != nullptr;
    EXPECT_EQ(async, c.kind == Kind::kAsync);
    EXPECT_EQ(cached, c.kind == Kind::kCached);
    // Only the service's own references are left.
    EXPECT_EQ(serializer.RefCount(), c.kind == Kind::kStub ? 0 : 1);
    EXPECT_EQ(factory.RefCount(), c.kind == Kind::kAsync ? 1 : 0);
    EXPECT_EQ(facade.RefCount(), c.kind == Kind::kCached ? 1 : 0);
    EXPECT_EQ(tracer.RefCount(), c.kind == Kind::kStub ? 0 : 1);
    if (c.kind == Kind::kStub) {
      auto request = service->CreateRequest();
      // A stub answers 0 to every check, whereas a real request would number the second one 1.
      EXPECT_EQ(request->AddCheck("a"), 0u);
      EXPECT_EQ(request->AddCheck(uint64_t{7}), 0u);
      testing::RecordingHandler handler;
      request->Send(&handler);
      EXPECT_TRUE(handler.calls.empty());
    }
  }
}

TEST_F(RecordManagementServicesTest, EachAsyncRequestGetsItsOwnRequesterOrAStub) {
  auto service = MakeAsyncRecordManagementService(&serializer, &factory, &tracer);
  struct Case {
    tova::result_code_t failure;
    bool leaveObject;
    uint32_t disabled;
    bool real;
    std::vector<std::string> lines;
  };
  // A failure code wins even when the factory also leaves an object behind; the requester's count
  // of 0 below shows that this object is released. Both nonzero disabled values, 1 and 0x80, lead
  // to a stub with the same trace line.
  const Case cases[] = {
      {0, false, 0, true, {}},
      {tova::eNotImplemented,
       false,
       0,
       false,
       {"500 Creation qarn::IAsyncRequester failed with error 0x80000043 (Not implemented)"}},
      {tova::eAccessDenied,
       true,
       0,
       false,
       {"500 Creation qarn::IAsyncRequester failed with error 0x80000045 (Access denied)"}},
      {0, false, 1, false, {"700 Qarn service is not enabled"}},
      {0, false, 0x80, false, {"700 Qarn service is not enabled"}},
      // Enabled again: the next request is real.
      {0, false, 0, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(&c - cases));
    factory.FailWith(c.failure, c.leaveObject ? &requester : nullptr);
    // The state is set before CreateRequest, which reads it anew for each request; the last case
    // becomes real again through the same service.
    requester.SetDisabled(c.disabled);
    tracer.Clear();
    auto request = service->CreateRequest();
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(SendLines(tracer), c.lines);
    EXPECT_EQ(dynamic_cast<QarnAsyncRmsRequest*>(request.get()) != nullptr, c.real);
    // The request holds the requester; a stub holds nothing.
    EXPECT_EQ(requester.RefCount(), c.real ? 1 : 0);
    EXPECT_EQ(request->AddCheck("x"), 0u);
    // The second index tells the two apart as well: 1 from a real request, 0 from a stub.
    EXPECT_EQ(request->AddCheck(uint64_t{5}), c.real ? 1u : 0u);
    request.reset();
    EXPECT_EQ(requester.RefCount(), 0);
  }
  const auto calls = factory.Calls();
  // The factory is asked once per case, also when the requester turns out to be disabled, so six
  // cases make six calls.
  ASSERT_EQ(calls.size(), std::size(cases));
  for (const auto& call : calls) {
    EXPECT_EQ(call.name, "V");
    EXPECT_EQ(call.version, 1u);
    EXPECT_EQ(call.reserved, nullptr);
  }
  // With the requests gone, the service still holds one reference to the serializer and one to the
  // factory.
  EXPECT_EQ(serializer.RefCount(), 1);
  EXPECT_EQ(factory.RefCount(), 1);
  service.reset();
}

// A success code with a null requester is treated as a failure of its own and traced as
// 0x80000040, so no request is built around a null pointer.
TEST_F(RecordManagementServicesTest, ASuccessWithoutARequesterGivesAStub) {
  FakeAsyncRequesterFactory faulty(nullptr);
  auto service = MakeAsyncRecordManagementService(&serializer, &faulty, &tracer);
  auto request = service->CreateRequest();
  EXPECT_EQ(dynamic_cast<QarnAsyncRmsRequest*>(request.get()), nullptr);
  EXPECT_EQ(SendLines(tracer),
            std::vector<std::string>{
                "500 Creation qarn::IAsyncRequester failed with error 0x80000040 (Unexpected)"});
  // The service holds a reference to the local factory and has to go before that count is read.
  service.reset();
  EXPECT_EQ(faulty.RefCount(), 0);
}

TEST_F(RecordManagementServicesTest, CachedRequestsAreMadeWithoutAHostCall) {
  auto service = MakeCacheRecordManagementService(&serializer, &facade, &tracer);
  for (int i = 0; i < 3; ++i) {
    auto request = service->CreateRequest();
    EXPECT_NE(dynamic_cast<QarnCachedRmsRequest*>(request.get()), nullptr);
    // One reference belongs to the service and one to the current request. The count stays at 2 on
    // each pass because the request dies at the end of the loop body.
    EXPECT_EQ(facade.RefCount(), 2);
  }
  EXPECT_TRUE(facade.Calls().empty());
  EXPECT_TRUE(tracer.Lines().empty());
  EXPECT_EQ(serializer.Calls(FakeBinarySerializer::Slot::kGetSerializedSize), 0u);
}

}  // namespace
}  // namespace rms
}  // namespace mardel
}  // namespace ostrel
