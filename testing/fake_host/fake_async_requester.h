// The host's asynchronous cloud requester for tests: a factory that hands out one fake
// requester (or fails with a chosen code, optionally leaving an object in the out pointer),
// and the requester itself. The requester decodes each queued check with the fake serializer's
// encoding, keeps the callback with a reference of its own, answers from a script and completes
// when the test chooses: inline, at SendQueuedRequests (in order or reversed), from a thread
// during Wait, from one thread after a latency, later on the test's call, or never. The N-th
// MakeAsyncRequest, SendQueuedRequests or Wait can fail. Thread-safe.
#ifndef TESTING_FAKE_HOST_FAKE_ASYNC_REQUESTER_H_
#define TESTING_FAKE_HOST_FAKE_ASYNC_REQUESTER_H_

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host_api/qarn/async_requester.h"
#include "testing/fake_host/fake_cloud_answers.h"
#include "testing/fake_host/fake_object.h"

namespace fake_host {

class FakeAsyncRequester;

class FakeOperationController final : public FakeObject<qarn::OperationController> {
 public:
  FakeOperationController(FakeAsyncRequester* requester, size_t entry)
      : m_requester(requester), m_entry(entry) {}
  tova::result_code_t Wait() override;

 private:
  FakeAsyncRequester* m_requester;
  size_t m_entry;
};

class FakeAsyncRequester : public FakeObject<qarn::IAsyncRequester> {
 public:
  enum class Completion {
    kInline,          // inside MakeAsyncRequest
    kAtSend,          // inside SendQueuedRequests, in queue order
    kAtSendReversed,  // inside SendQueuedRequests, last queued first
    kDuringWait,      // Wait completes its check from a new thread and joins it
    kAfterLatency,    // one thread started by SendQueuedRequests completes all, reversed
    kLater,           // only CompleteKept does (any thread); Wait returns at once
    kNever,           // Wait returns at once; the callbacks are dropped uncompleted
  };

  // One MakeAsyncRequest as the fake saw it.
  struct Call {
    uint32_t reserved0, reserved1, reserved2, reserved3;
    DecodedVerdictChangeRequest check;
  };

  FakeAsyncRequester() = default;
  // Joins its thread and drops what it still keeps.
  ~FakeAsyncRequester();
  FakeAsyncRequester(const FakeAsyncRequester&) = delete;
  FakeAsyncRequester& operator=(const FakeAsyncRequester&) = delete;

  tova::result_code_t MakeAsyncRequest(uint32_t reserved0, uint32_t reserved1,
                                       const qarn::ByteRange* request, uint32_t reserved2,
                                       uint32_t reserved3, qarn::IAsyncRequestCallback* callback,
                                       qarn::OperationController** controller) override;
  tova::result_code_t SendQueuedRequests(uint32_t reserved0, uint32_t reserved1) override;
  uint32_t IsServiceDisabled() override;

  // Settings.
  void SetDisabled(uint32_t disabled);
  void SetCompletion(Completion mode, std::chrono::microseconds latency = {});
  FakeCloudAnswers& Answers() { return m_answers; }  // set before use
  // The n-th call from the start (1 = the first) fails with `code`; 0 disables.
  void FailMakeNumber(size_t n, tova::result_code_t code);
  void FailSendNumber(size_t n, tova::result_code_t code);
  void FailWaitNumber(size_t n, tova::result_code_t code);
  // MakeAsyncRequest answers 0 and keeps the callback but gives no controller (a faulty host).
  void GiveNoController(bool none);

  // Completes every kept, uncompleted check and releases its callback.
  void CompleteKept();
  // Releases the kept callbacks without completing them.
  void DropKept();

  // Observations.
  std::vector<Call> Calls() const;
  size_t SendCalls() const;
  size_t WaitCalls() const;
  size_t KeptCallbacks() const;
  // References the module still holds on the controllers.
  int ControllerReferences() const;
  // Waits for the latency thread (kAfterLatency) to end.
  void JoinThread();

 private:
  friend class FakeOperationController;
  struct Entry {
    std::unique_ptr<FakeOperationController> controller;
    qarn::IAsyncRequestCallback* callback;  // kept reference; null once released
    FakeCloudAnswer answer;
    bool completed = false;
  };

  tova::result_code_t WaitFor(size_t entry);
  // Completes and releases the entry's callback (the caller holds m_mutex).
  void CompleteLocked(Entry& entry);
  void CompleteAllLocked(bool reversed);

  mutable std::mutex m_mutex;
  std::condition_variable m_completed;
  FakeCloudAnswers m_answers;
  uint32_t m_disabled = 0;
  Completion m_mode = Completion::kAtSend;
  std::chrono::microseconds m_latency{0};
  bool m_noController = false;
  size_t m_failMake = 0, m_failSend = 0, m_failWait = 0;
  tova::result_code_t m_failMakeCode = 0, m_failSendCode = 0, m_failWaitCode = 0;
  std::vector<Call> m_calls;
  size_t m_makeCalls = 0, m_sendCalls = 0, m_waitCalls = 0;
  std::deque<Entry> m_entries;
  std::thread m_thread;
};

class FakeAsyncRequesterFactory : public FakeObject<qarn::IAsyncRequesterFactory> {
 public:
  struct Call {
    std::string name;
    uint32_t version;
    const void* reserved;
  };

  // A null requester makes every call answer 0 with a null out pointer (a faulty host).
  explicit FakeAsyncRequesterFactory(FakeAsyncRequester* requester) : m_requester(requester) {}

  tova::result_code_t CreateAsyncRequester(const tova::string8_t* name, uint32_t version,
                                           const void* reserved,
                                           qarn::IAsyncRequester** requester) override;

  // Every call fails with `code` (0 lifts it), first putting `left` (with a reference) into
  // the out pointer when given.
  void FailWith(tova::result_code_t code, qarn::IAsyncRequester* left = nullptr);
  std::vector<Call> Calls() const;

 private:
  mutable std::mutex m_mutex;
  FakeAsyncRequester* m_requester;
  tova::result_code_t m_failure = 0;
  qarn::IAsyncRequester* m_left = nullptr;
  std::vector<Call> m_calls;
};

}  // namespace fake_host

#endif  // TESTING_FAKE_HOST_FAKE_ASYNC_REQUESTER_H_
