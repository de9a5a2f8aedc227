/*
 * Runs cached requests against a fake facade and checks what each answer turns into: trace lines
 * and, for some answers, a call to the handler. A test sets the answers by rule name or record id,
 * adds checks and calls Send. It then compares the handler's calls, the facade's calls and the
 * tracer's lines, leaving out those that AddCheck writes. Teardown proves that references, trace
 * records and answer blocks were all given back.
 */
#include "engine/rms/qarn_cached_rms_request.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/rms/tests/rms_test_support.h"
#include "testing/fake_host/fake_allocator.h"
#include "testing/fake_host/fake_binary_serializer.h"
#include "testing/fake_host/fake_client_facade.h"
#include "testing/fake_host/fake_tracer.h"
#include "tova/rtl/error_handling/check_exceptions.h"
#include "tova/rtl/result_codes.h"

namespace ostrel {
namespace mardel {
namespace rms {
namespace {

using fake_host::ActionsAnswer;
using fake_host::FakeAllocator;
using fake_host::FakeBinarySerializer;
using fake_host::FakeCloudAnswer;
using fake_host::FakeQarnClientFacade;
using fake_host::FakeTracer;
using testing::ById;
using testing::ByName;
using testing::RecordingHandler;
using testing::SendLines;
using Calls = std::vector<std::pair<uint32_t, bool>>;

class QarnCachedRmsRequestTest : public ::testing::Test {
 protected:
  // The facade gets an allocator that counts blocks, so an answer vector that leaks or is freed
  // through another allocator shows up in TearDown.
  void SetUp() override { facade.SetAllocator(&allocator); }
  // The request goes first because it holds references to the fakes; the counts can be zero only
  // after it is gone.
  void TearDown() override {
    request.reset();
    EXPECT_EQ(facade.RefCount(), 0);
    EXPECT_EQ(serializer.RefCount(), 0);
    EXPECT_EQ(tracer.RefCount(), 0);
    EXPECT_EQ(tracer.OutstandingRecords(), 0u);
    // Answer vectors went back through the facade's allocator, with its reference.
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
    EXPECT_EQ(allocator.BadFrees(), 0u);
    EXPECT_EQ(allocator.RefCount(), 0);
  }

  FakeTracer tracer{800};
  FakeAllocator allocator;
  FakeBinarySerializer serializer;
  FakeQarnClientFacade facade;
  std::unique_ptr<QarnCachedRmsRequest> request =
      std::make_unique<QarnCachedRmsRequest>(&serializer, &tracer, &facade);
  RecordingHandler handler;
};

TEST_F(QarnCachedRmsRequestTest, ARequestWithoutChecksMakesNoCall) {
  request->Send(&handler);
  EXPECT_TRUE(facade.Calls().empty());
  EXPECT_TRUE(tracer.Lines().empty());
}

TEST_F(QarnCachedRmsRequestTest, EachFacadeAnswerIsTracedAndOnlyCachedActionsAreReported) {
  struct Case {
    FakeCloudAnswer answer;
    bool called;
    bool turnOffForever;
    std::vector<std::string> lines;
  };
  const std::string c = ByName("rule");
  // Flag 4 outranks flag 2: 6 is 4 + 2 and still gives TurnOffForever, with true for the handler,
  // while 3 is 2 + 1 and gives ConvertToSilent, with false. Zero and values with neither bit, such
  // as 1 or 24 (0x18), call no handler. Among the result codes, 1 means a miss in the cache, but 2
  // is reported as an error even though it is not negative.
  const Case cases[] = {
      {ActionsAnswer(4),
       true,
       true,
       {"800 " + c + " was found in qarn cache", "700 " + c + " returns TurnOffForever"}},
      {ActionsAnswer(6),
       true,
       true,
       {"800 " + c + " was found in qarn cache", "700 " + c + " returns TurnOffForever"}},
      {ActionsAnswer(0xffffffff),
       true,
       true,
       {"800 " + c + " was found in qarn cache", "700 " + c + " returns TurnOffForever"}},
      {ActionsAnswer(2),
       true,
       false,
       {"800 " + c + " was found in qarn cache", "700 " + c + " returns ConvertToSilent"}},
      {ActionsAnswer(3),
       true,
       false,
       {"800 " + c + " was found in qarn cache", "700 " + c + " returns ConvertToSilent"}},
      {ActionsAnswer(0),
       false,
       false,
       {"800 " + c + " was found in qarn cache", "800 " + c + " returns None"}},
      {ActionsAnswer(1),
       false,
       false,
       {"800 " + c + " was found in qarn cache",
        "500 " + c + " returns unexpected action flags 0x1"}},
      {ActionsAnswer(24),
       false,
       false,
       {"800 " + c + " was found in qarn cache",
        "500 " + c + " returns unexpected action flags 0x18"}},
      {{1, {}},
       false,
       false,
       {"800 " + c +
        " was missing in qarn cache so IQarnClientFacade cache update request was made"}},
      {{2, {}},
       false,
       false,
       {"500 IQarnClientFacade::CheckCachedRequest " + c +
        " failed with error 0x00000002 (Unknown result code)"}},
      {{tova::eNotFound, {}},
       false,
       false,
       {"500 IQarnClientFacade::CheckCachedRequest " + c +
        " failed with error 0x8000004c (Not found)"}},
      // A failure with bytes in the vector: nothing is read, the bytes are still freed.
      {{-5, {1, 2}},
       false,
       false,
       {"500 IQarnClientFacade::CheckCachedRequest " + c +
        " failed with error 0xfffffffb (Unknown result code)"}},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(static_cast<int>(&each - cases));
    // A fresh facade for each case keeps the answer set for "rule" from carrying over; the
    // allocator is shared, so its block count must be back at zero after each case.
    FakeQarnClientFacade host;
    host.SetAllocator(&allocator);
    host.Answers().ByName("rule", each.answer);
    tracer.Clear();
    RecordingHandler answers;
    {
      // The inner block ends the request's life before the expectations below read the block
      // count.
      QarnCachedRmsRequest batch(&serializer, &tracer, &host);
      batch.AddCheck("rule");
      batch.Send(&answers);
    }
    // The batch has one check, so its index is 0 whenever the handler is called at all.
    const Calls expected = each.called ? Calls{{0, each.turnOffForever}} : Calls{};
    EXPECT_EQ(answers.calls, expected);
    EXPECT_EQ(SendLines(tracer), each.lines);
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
  }
}

TEST_F(QarnCachedRmsRequestTest, ChecksGoOneByOneInOrderWithTheNameV) {
  facade.Answers().ById(0x1f, ActionsAnswer(2));
  facade.Answers().ByName("miss", {1, {}});
  facade.Answers().ByName("off", ActionsAnswer(4));
  request->AddCheck(uint64_t{0x1f});
  request->AddCheck("miss");
  request->AddCheck("off");
  request->Send(&handler);
  // A handler index is the check's position in the request, not a count of answers: "miss" at
  // position 1 makes no call, so "off" still arrives as 2.
  EXPECT_EQ(handler.calls, (Calls{{0, false}, {2, true}}));
  const auto calls = facade.Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].check.recId, 0x1fu);
  EXPECT_EQ(calls[1].check.detectName, "miss");
  for (const auto& call : calls) {
    EXPECT_EQ(call.name, "V");
    // Each answer vector is handed over empty, so bytes from an earlier answer cannot be mistaken
    // for the next one's.
    EXPECT_TRUE(call.handedOverEmpty);
  }
  EXPECT_EQ(SendLines(tracer)[0], "800 " + ById("1f") + " was found in qarn cache");
}

TEST_F(QarnCachedRmsRequestTest, ExceptionsLeaveSendAndTheAnswersSoFarStand) {
  facade.Answers().SetDefault(ActionsAnswer(4));
  request->AddCheck("a");
  request->AddCheck("b");
  request->AddCheck("c");
  // The handler records a call before it throws, which is why the call for "a" is in the list
  // below.
  handler.throwOnCall = 1;
  EXPECT_THROW(request->Send(&handler), std::runtime_error);
  EXPECT_EQ(handler.calls, (Calls{{0, true}}));
  EXPECT_EQ(SendLines(tracer).back(), "700 " + ByName("a") + " returns TurnOffForever");
  EXPECT_EQ(facade.Calls().size(), 1u);

  RecordingHandler second;
  // Send starts again at the first check. "a" is answered a second time, then serializing "b"
  // fails before the facade is asked, so the facade has seen 1 + 1 = 2 calls in all.
  serializer.FailCallNumber(FakeBinarySerializer::Slot::kSerialize, 2, tova::eNotSupported);
  EXPECT_THROW(request->Send(&second), tova::CheckResultFailedException);
  EXPECT_EQ(second.calls, (Calls{{0, true}}));
  EXPECT_EQ(facade.Calls().size(), 2u);
}

}  // namespace
}  // namespace rms
}  // namespace mardel
}  // namespace ostrel
