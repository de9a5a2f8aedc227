/*
 * Drives QarnAsyncRmsRequest against a fake requester, serializer and tracer, and compares the
 * handler's calls and the exact trace lines with what each host behaviour is expected to give.
 * Expected lines begin with their level: 500 for warnings, 700 for calls, 800 for details. The
 * fixture's TearDown checks that references, trace records and live objects are all gone; the two
 * tests outside the fixture make their own checks of this kind.
 */
#include "engine/rms/qarn_async_rms_request.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/rms/record_management_services.h"
#include "engine/rms/tests/rms_test_support.h"
#include "testing/fake_host/fake_async_requester.h"
#include "testing/fake_host/fake_binary_serializer.h"
#include "testing/fake_host/fake_tracer.h"
#include "tova/object/module_object_counter.h"
#include "tova/rtl/error_handling/check_exceptions.h"
#include "tova/rtl/error_handling/exception_result.h"

namespace ostrel {
namespace mardel {
namespace rms {
namespace {

using fake_host::ActionsAnswer;
using fake_host::FakeAsyncRequester;
using fake_host::FakeBinarySerializer;
using fake_host::FakeTracer;
using testing::ByName;
using testing::RecordingHandler;
using testing::SendLines;
using Completion = FakeAsyncRequester::Completion;
using Calls = std::vector<std::pair<uint32_t, bool>>;

// The tail of the line Queue traces for an accepted check whose MakeAsyncRequest result is 0.
const std::string kSent = " was sent asynchronously with result 0x00000000 (No error)";

// Three checks r0, r1, r2, each answered TurnOffForever.
class QarnAsyncRmsRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The value 4 carries the TurnOffForever bit, so each of these names leads to a handler call
    // with true unless a test changes the answer.
    for (const char* name : {"r0", "r1", "r2"}) requester.Answers().ByName(name, ActionsAnswer(4));
  }
  // The order matters. The request gives up its references first, the host's thread is joined
  // before the counts are read, and kept callbacks are dropped because each one would hold the
  // live-object counter above its starting value.
  void TearDown() override {
    request.reset();
    requester.JoinThread();
    requester.DropKept();
    EXPECT_EQ(requester.RefCount(), 0);
    EXPECT_EQ(requester.ControllerReferences(), 0);
    EXPECT_EQ(serializer.RefCount(), 0);
    EXPECT_EQ(tracer.RefCount(), 0);
    EXPECT_EQ(tracer.OutstandingRecords(), 0u);
    EXPECT_EQ(tova::ModuleObjectCounter::Value(), objectsAtStart);
  }

  void AddThree() {
    for (const char* name : {"r0", "r1", "r2"}) request->AddCheck(name);
  }
  // The lines of a check answered TurnOffForever, after its "sent" line.
  static std::string TurnedOff(const std::string& name) {
    return "700 " + ByName(name) + " returns TurnOffForever";
  }

  // Declared first, so it is read before the other members are constructed.
  const uint32_t objectsAtStart = tova::ModuleObjectCounter::Value();
  FakeTracer tracer{800};
  FakeBinarySerializer serializer;
  FakeAsyncRequester requester;
  // Declared after the fakes, which therefore exist before the request takes references to them.
  std::unique_ptr<QarnAsyncRmsRequest> request =
      std::make_unique<QarnAsyncRmsRequest>(&serializer, &tracer, &requester);
  RecordingHandler handler;
};

// Send has no early return for zero checks, so SendQueuedRequests is still called once.
TEST_F(QarnAsyncRmsRequestTest, ARequestWithoutChecksSendsTheEmptyQueueAndWaitsForNothing) {
  request->Send(&handler);
  EXPECT_EQ(SendLines(tracer), std::vector<std::string>{"800 Send"});
  EXPECT_EQ(requester.SendCalls(), 1u);
  EXPECT_EQ(requester.WaitCalls(), 0u);
  EXPECT_TRUE(handler.calls.empty());
}

TEST_F(QarnAsyncRmsRequestTest, AnswersReachTheHandlerInCheckOrderWhateverTheHostsOrder) {
  // The modes change when, and in which order, the host completes the checks. The expected calls
  // and lines are the same for each, because Send goes through its own pending list in check
  // order.
  for (Completion mode : {Completion::kInline, Completion::kAtSend, Completion::kAtSendReversed,
                          Completion::kDuringWait, Completion::kAfterLatency}) {
    SCOPED_TRACE(static_cast<int>(mode));
    // Each mode gets a new host, so its counts cover this batch alone. The tracer is shared and
    // has to be cleared instead.
    FakeAsyncRequester host;
    for (const char* name : {"r0", "r1", "r2"}) host.Answers().ByName(name, ActionsAnswer(4));
    host.SetCompletion(mode, std::chrono::milliseconds(5));
    tracer.Clear();
    RecordingHandler answers;
    {
      // The inner scope destroys the request before the host's reference counts are read below.
      QarnAsyncRmsRequest batch(&serializer, &tracer, &host);
      for (const char* name : {"r0", "r1", "r2"}) batch.AddCheck(name);
      batch.Send(&answers);
    }
    EXPECT_EQ(answers.calls, (Calls{{0, true}, {1, true}, {2, true}}));
    // All three "sent" lines come before the first answer, even for kInline, because Send looks at
    // the callbacks only after the whole queue has gone out.
    EXPECT_EQ(SendLines(tracer), (std::vector<std::string>{
                                     "800 Send", "800 " + ByName("r0") + kSent,
                                     "800 " + ByName("r1") + kSent, "800 " + ByName("r2") + kSent,
                                     TurnedOff("r0"), TurnedOff("r1"), TurnedOff("r2")}));
    // Joined first, so that the host's thread can no longer change the counts read below.
    host.JoinThread();
    EXPECT_EQ(host.KeptCallbacks(), 0u);
    EXPECT_EQ(host.ControllerReferences(), 0);
    EXPECT_EQ(host.RefCount(), 0);
  }
}

TEST_F(QarnAsyncRmsRequestTest, EveryCheckGoesToTheHostAsItsOwnSerializedRecordWithZeros) {
  request->AddCheck("r0");
  request->AddCheck(uint64_t{0xba7816bf8f01cfea});
  request->Send(&handler);
  const auto calls = requester.Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].check.detectName, "r0");
  EXPECT_EQ(calls[1].check.recId, 0xba7816bf8f01cfeau);
  for (const auto& call : calls) {
    EXPECT_EQ(call.check.typeId, 0x238e6f1cu);
    EXPECT_EQ(call.check.recType, 3u);
    // The OR is 0 only when all four values are 0, so one comparison covers them all.
    EXPECT_EQ(call.reserved0 | call.reserved1 | call.reserved2 | call.reserved3, 0u);
  }
}

// Each case arranges one kind of host failure and lists the handler calls and trace lines that
// remain. Numbers passed to the Fail functions count from 1, so number 2 concerns r1, whose index
// is 1.
TEST_F(QarnAsyncRmsRequestTest, HostFailuresCostOnlyTheChecksTheyConcern) {
  struct Case {
    const char* what;
    // A lambda without captures converts to this pointer, so the table can set up a host that is
    // created later, in the loop.
    void (*arrange)(FakeAsyncRequester&);
    Calls answered;
    std::vector<std::string> lines;
  };
  const std::string r0 = ByName("r0"), r1 = ByName("r1"), r2 = ByName("r2");
  const Case cases[] = {
      {"second MakeAsyncRequest fails",
       [](FakeAsyncRequester& r) { r.FailMakeNumber(2, tova::eInvalidArgument); },
       {{0, true}, {2, true}},
       {"800 Send", "800 " + r0 + kSent,
        "500 IAsyncRequester::MakeAsyncRequest " + r1 +
            " failed with error 0x80000046 (Invalid argument)",
        "800 " + r2 + kSent, TurnedOff("r0"), TurnedOff("r2")}},
      {"SendQueuedRequests fails",
       [](FakeAsyncRequester& r) { r.FailSendNumber(1, tova::eAccessDenied); },
       {},
       {"800 Send", "800 " + r0 + kSent, "800 " + r1 + kSent, "800 " + r2 + kSent,
        "500 IAsyncRequester::SendQueuedRequests failed with error 0x80000045 (Access denied)"}},
      {"second Wait fails",
       [](FakeAsyncRequester& r) { r.FailWaitNumber(2, tova::eOperationCancelled); },
       {{0, true}, {2, true}},
       {"800 Send", "800 " + r0 + kSent, "800 " + r1 + kSent, "800 " + r2 + kSent, TurnedOff("r0"),
        "500 OperationController::Wait failed for " + r1 +
            " with error 0x80000051 (Operation cancelled)",
        TurnedOff("r2")}},
      {"second check completes with a failure",
       [](FakeAsyncRequester& r) {
         // The failure is in the completion and not in Wait, so the line starts with the check and
         // names no host method.
         r.Answers().ByName("r1", {tova::eNotFound, {}});
       },
       {{0, true}, {2, true}},
       {"800 Send", "800 " + r0 + kSent, "800 " + r1 + kSent, "800 " + r2 + kSent, TurnedOff("r0"),
        "500 " + r1 + " failed with error 0x8000004c (Not found)", TurnedOff("r2")}},
      {"Wait succeeds but the host never completes",
       [](FakeAsyncRequester& r) { r.SetCompletion(Completion::kNever); },
       {},
       {"800 Send", "800 " + r0 + kSent, "800 " + r1 + kSent, "800 " + r2 + kSent,
        "500 " + r0 + " failed with error 0x8000006b (Not initialized)",
        "500 " + r1 + " failed with error 0x8000006b (Not initialized)",
        "500 " + r2 + " failed with error 0x8000006b (Not initialized)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeAsyncRequester host;
    for (const char* name : {"r0", "r1", "r2"}) host.Answers().ByName(name, ActionsAnswer(4));
    c.arrange(host);
    tracer.Clear();
    RecordingHandler answers;
    {
      QarnAsyncRmsRequest batch(&serializer, &tracer, &host);
      for (const char* name : {"r0", "r1", "r2"}) batch.AddCheck(name);
      batch.Send(&answers);
    }
    EXPECT_EQ(answers.calls, c.answered);
    EXPECT_EQ(SendLines(tracer), c.lines);
    // Callbacks the host still keeps are dropped before its counts are read.
    host.DropKept();
    EXPECT_EQ(host.ControllerReferences(), 0);
    EXPECT_EQ(host.RefCount(), 0);
  }
}

TEST_F(QarnAsyncRmsRequestTest, ASuccessWithoutAControllerLeavesTheCheckUnqueued) {
  // Queue turns the missing controller into eUnexpected and returns false, so the check never
  // enters the pending list and there is nothing to wait for.
  requester.GiveNoController(true);
  request->AddCheck("r0");
  request->Send(&handler);
  EXPECT_TRUE(handler.calls.empty());
  EXPECT_EQ(requester.WaitCalls(), 0u);
  EXPECT_EQ(SendLines(tracer),
            (std::vector<std::string>{"800 Send",
                                      "500 IAsyncRequester::MakeAsyncRequest " + ByName("r0") +
                                          " failed with error 0x80000040 (Unexpected)"}));
}

TEST_F(QarnAsyncRmsRequestTest, AnAnswerOfUnknownBitsMakesNoCall) {
  // 0x18 is 0x10 plus 0x08 and has neither the 4 of TurnOffForever nor the 2 of ConvertToSilent,
  // so HandleResponse takes its last branch. The checks on either side are still answered.
  requester.Answers().ByName("r1", ActionsAnswer(0x18));
  AddThree();
  request->Send(&handler);
  EXPECT_EQ(handler.calls, (Calls{{0, true}, {2, true}}));
  EXPECT_TRUE(tracer.Contains(ByName("r1") + " returns unexpected action flags 0x18"));
}

TEST_F(QarnAsyncRmsRequestTest, AHandlerThrowingOnTheFirstAnswerLeavesSendAndReleasesAll) {
  // The exception leaves the answering loop at check 0, so checks 1 and 2 are not reported.
  // Unwinding destroys the pending list, which releases the controllers of all three.
  handler.throwOnCall = 1;
  AddThree();
  EXPECT_THROW(request->Send(&handler), std::runtime_error);
  EXPECT_EQ(handler.calls, (Calls{{0, true}}));
  // The line is already committed when the handler throws, because the RmsTraceLine temporary ends
  // with its own statement, before OnResponse is called.
  EXPECT_EQ(SendLines(tracer).back(), TurnedOff("r0"));
  EXPECT_EQ(requester.ControllerReferences(), 0);
  EXPECT_EQ(requester.KeptCallbacks(), 0u);
}

TEST_F(QarnAsyncRmsRequestTest, ASerializerFailingOnTheSecondCheckLeavesBeforeTheQueueIsSent) {
  // The failure hits the serialization of r1, when r0 has already been queued. That is why one
  // request is recorded below but no send.
  serializer.FailCallNumber(FakeBinarySerializer::Slot::kGetSerializedSize, 2, tova::eNotSupported);
  requester.SetCompletion(Completion::kLater);
  AddThree();
  // Written as try and catch, because EXPECT_THROW would check only the type and not the result
  // code inside the exception.
  try {
    request->Send(&handler);
    FAIL() << "no exception";
  } catch (const tova::CheckResultFailedException& e) {
    EXPECT_EQ(tova::GetExceptionResult(e), tova::eNotSupported);
  }
  EXPECT_EQ(requester.Calls().size(), 1u);
  EXPECT_EQ(requester.SendCalls(), 0u);
  EXPECT_TRUE(handler.calls.empty());
  // The host still holds the first check's callback; the module holds nothing.
  EXPECT_EQ(requester.KeptCallbacks(), 1u);
  EXPECT_EQ(requester.ControllerReferences(), 0);
}

TEST_F(QarnAsyncRmsRequestTest, AnAnswerTheSerializerCannotReadLeavesSend) {
  // The result 0 passes the outcome test, so the three bytes reach DeserializeResponse, which
  // throws before HandleResponse can call the handler.
  requester.Answers().ByName("r0", {0, {1, 2, 3}});
  AddThree();
  EXPECT_THROW(request->Send(&handler), tova::CheckResultFailedException);
  EXPECT_TRUE(handler.calls.empty());
  EXPECT_EQ(requester.ControllerReferences(), 0);
}

// The host completes and lets go of a callback on its own thread after the request and its
// service are gone.
TEST(QarnAsyncRmsRequestThreadTest, ACallbackOutlivesTheRequestAndTheService) {
  const uint32_t objectsAtStart = tova::ModuleObjectCounter::Value();
  FakeTracer tracer{800};
  FakeBinarySerializer serializer;
  FakeAsyncRequester requester;
  fake_host::FakeAsyncRequesterFactory factory(&requester);
  // The host holds the completions back until CompleteKept, so Send returns without having an
  // answer to report.
  requester.SetCompletion(Completion::kLater);
  RecordingHandler handler;
  {
    auto service = MakeAsyncRecordManagementService(&serializer, &factory, &tracer);
    auto request = service->CreateRequest();
    request->AddCheck("late");
    request->AddCheck(uint64_t{9});
    request->Send(&handler);
  }
  EXPECT_TRUE(handler.calls.empty());
  EXPECT_EQ(requester.KeptCallbacks(), 2u);
  // One callback per check is still alive, and nothing else of the module is.
  EXPECT_EQ(tova::ModuleObjectCounter::Value(), objectsAtStart + 2);
  // Zero while both callbacks still exist, which shows that they hold no reference to the
  // requester or, below, to the serializer.
  EXPECT_EQ(requester.RefCount(), 0);
  EXPECT_EQ(serializer.RefCount(), 0);

  // Both the completion and the host's last release of each callback run on a thread other than
  // the one that made it.
  std::thread host([&requester] { requester.CompleteKept(); });
  host.join();
  EXPECT_EQ(requester.KeptCallbacks(), 0u);
  EXPECT_EQ(tova::ModuleObjectCounter::Value(), objectsAtStart);
}

// Completions arrive on the host's thread while Send waits; many requests in parallel.
TEST(QarnAsyncRmsRequestThreadTest, ConcurrentRequestsEachGetTheirOwnAnswers) {
  FakeTracer tracer{700};
  FakeBinarySerializer serializer;
  std::vector<std::thread> threads;
  // Sized before the threads start, with one element for each, so they write to separate slots
  // without a lock and the vector never reallocates.
  std::vector<Calls> results(4);
  for (size_t t = 0; t < results.size(); ++t) {
    threads.emplace_back([&, t] {
      FakeAsyncRequester requester;
      // Only the id equal to the thread's number gets the value 2, which is ConvertToSilent. Ids
      // are added from 0 upwards, so id and index agree: thread 2 expects the single call {2,
      // false}.
      requester.Answers().ById(t, ActionsAnswer(2));
      // Even threads get their completions during Wait, odd ones after a delay of one millisecond.
      requester.SetCompletion(t % 2 == 0 ? Completion::kDuringWait : Completion::kAfterLatency,
                              std::chrono::milliseconds(1));
      RecordingHandler handler;
      {
        QarnAsyncRmsRequest request(&serializer, &tracer, &requester);
        for (uint64_t id = 0; id < 4; ++id) request.AddCheck(id);
        request.Send(&handler);
      }
      // The handler's calls are copied out after the request is destroyed and the fake host's
      // thread has ended.
      requester.JoinThread();
      results[t] = handler.calls;
    });
  }
  // Joining all threads first makes their results visible here and ends their use of the shared
  // serializer and tracer, whose counts are checked last.
  for (auto& thread : threads) thread.join();
  for (size_t t = 0; t < results.size(); ++t) {
    EXPECT_EQ(results[t], (Calls{{static_cast<uint32_t>(t), false}}));
  }
  EXPECT_EQ(serializer.RefCount(), 0);
  EXPECT_EQ(tracer.RefCount(), 0);
}

}  // namespace
}  // namespace rms
}  // namespace mardel
}  // namespace ostrel
