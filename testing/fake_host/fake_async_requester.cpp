/*
 * Each accepted check becomes an Entry that owns its controller, holds a reference to the callback
 * and carries the scripted answer. Depending on m_mode, MakeAsyncRequest, SendQueuedRequests, a
 * controller's Wait, the latency thread or CompleteKept brings the entry to CompleteLocked, which
 * calls the callback once and wakes the waiters. m_mutex stays held while a callback runs, so a
 * callback must not call a method of the same requester that locks it.
 */
#include "testing/fake_host/fake_async_requester.h"

#include <algorithm>
#include <utility>

#include "tova/rtl/basic_string.h"
#include "tova/rtl/vector.h"

namespace fake_host {

namespace {

constexpr tova::result_code_t kInvalidArgument = static_cast<tova::result_code_t>(0x80000046);

// The n-th call fails when n is set and the count reaches it.
bool FailsNow(size_t count, size_t failAt) { return failAt != 0 && count == failAt; }

}  // namespace

tova::result_code_t FakeOperationController::Wait() { return m_requester->WaitFor(m_entry); }

// The thread must end first, since it completes entries and uses m_mutex.
FakeAsyncRequester::~FakeAsyncRequester() {
  JoinThread();
  DropKept();
}

tova::result_code_t FakeAsyncRequester::MakeAsyncRequest(uint32_t reserved0, uint32_t reserved1,
                                                         const qarn::ByteRange* request,
                                                         uint32_t reserved2, uint32_t reserved3,
                                                         qarn::IAsyncRequestCallback* callback,
                                                         qarn::OperationController** controller) {
  if (request == nullptr || callback == nullptr || controller == nullptr) return kInvalidArgument;
  // Decoding throws on a malformed request, before the call is recorded.
  const auto check = FakeBinarySerializer::DecodeVerdictChangeRequest(
      request->begin, static_cast<size_t>(request->end - request->begin));
  std::lock_guard<std::mutex> lock(m_mutex);
  m_calls.push_back(Call{reserved0, reserved1, reserved2, reserved3, check});
  // A call made to fail is in m_calls but takes no reference and leaves *controller as it was.
  if (FailsNow(++m_makeCalls, m_failMake)) return m_failMakeCode;
  callback->AddRef();
  // The index passed to the controller is the position this entry is about to take. A deque keeps
  // references to its elements valid across push_back, which WaitFor relies on while it waits
  // unlocked.
  m_entries.push_back(Entry{std::make_unique<FakeOperationController>(this, m_entries.size()),
                            callback, m_answers.For(check)});
  Entry& entry = m_entries.back();
  if (m_noController) {
    *controller = nullptr;
  } else {
    entry.controller->AddRef();
    *controller = entry.controller.get();
  }
  // The callback runs before this method returns, but after *controller is set.
  if (m_mode == Completion::kInline) CompleteLocked(entry);
  return 0;
}

tova::result_code_t FakeAsyncRequester::SendQueuedRequests(uint32_t reserved0, uint32_t reserved1) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (reserved0 != 0 || reserved1 != 0) return kInvalidArgument;
  if (FailsNow(++m_sendCalls, m_failSend)) return m_failSendCode;
  if (m_mode == Completion::kAtSend || m_mode == Completion::kAtSendReversed) {
    CompleteAllLocked(m_mode == Completion::kAtSendReversed);
  } else if (m_mode == Completion::kAfterLatency && !m_thread.joinable()) {
    // The thread stays joinable until JoinThread takes it, so further sends start no second one
    // before that. It sleeps without the lock, and checks queued meanwhile are completed with the
    // rest.
    m_thread = std::thread([this] {
      std::this_thread::sleep_for(m_latency);
      std::lock_guard<std::mutex> inner(m_mutex);
      CompleteAllLocked(true);
    });
  }
  return 0;
}

uint32_t FakeAsyncRequester::IsServiceDisabled() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_disabled;
}

tova::result_code_t FakeAsyncRequester::WaitFor(size_t index) {
  std::unique_lock<std::mutex> lock(m_mutex);
  if (FailsNow(++m_waitCalls, m_failWait)) return m_failWaitCode;
  Entry& entry = m_entries[index];
  if (m_mode == Completion::kDuringWait && !entry.completed) {
    // The new thread locks m_mutex itself, so joining it with the lock held would deadlock.
    lock.unlock();
    std::thread([this, &entry] {
      std::lock_guard<std::mutex> inner(m_mutex);
      CompleteLocked(entry);
    }).join();
    return 0;
  }
  if (m_mode == Completion::kLater || m_mode == Completion::kNever) return 0;
  // An entry completed earlier passes at once; otherwise this blocks until another thread
  // completes it.
  m_completed.wait(lock, [&entry] { return entry.completed; });
  return 0;
}

void FakeAsyncRequester::CompleteLocked(Entry& entry) {
  if (entry.completed || entry.callback == nullptr) return;
  // The bytes live only for this call, so the callback must copy what it wants to keep.
  tova::types::vector_t<uint8_t> bytes;
  bytes.append(entry.answer.bytes.data(), entry.answer.bytes.data() + entry.answer.bytes.size());
  entry.callback->OnRequestCompleted(entry.answer.result, &bytes);
  std::exchange(entry.callback, nullptr)->Release();
  // Set after the callback has returned, so a waiter that sees it finds the callback's work done.
  entry.completed = true;
  m_completed.notify_all();
}

void FakeAsyncRequester::CompleteAllLocked(bool reversed) {
  if (reversed) {
    std::for_each(m_entries.rbegin(), m_entries.rend(), [this](Entry& e) { CompleteLocked(e); });
  } else {
    for (Entry& entry : m_entries) CompleteLocked(entry);
  }
}

void FakeAsyncRequester::SetDisabled(uint32_t disabled) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_disabled = disabled;
}

void FakeAsyncRequester::SetCompletion(Completion mode, std::chrono::microseconds latency) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_mode = mode;
  m_latency = latency;
}

// The n is compared with the running count, so a number already passed never fires.
void FakeAsyncRequester::FailMakeNumber(size_t n, tova::result_code_t code) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_failMake = n;
  m_failMakeCode = code;
}

void FakeAsyncRequester::FailSendNumber(size_t n, tova::result_code_t code) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_failSend = n;
  m_failSendCode = code;
}

void FakeAsyncRequester::FailWaitNumber(size_t n, tova::result_code_t code) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_failWait = n;
  m_failWaitCode = code;
}

void FakeAsyncRequester::GiveNoController(bool none) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_noController = none;
}

void FakeAsyncRequester::CompleteKept() {
  std::lock_guard<std::mutex> lock(m_mutex);
  CompleteAllLocked(false);
}

// Dropped entries stay in the queue with a null callback, which makes a later CompleteLocked skip
// them.
void FakeAsyncRequester::DropKept() {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (Entry& entry : m_entries) {
    if (entry.callback != nullptr) std::exchange(entry.callback, nullptr)->Release();
  }
}

std::vector<FakeAsyncRequester::Call> FakeAsyncRequester::Calls() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_calls;
}

size_t FakeAsyncRequester::SendCalls() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_sendCalls;
}

size_t FakeAsyncRequester::WaitCalls() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_waitCalls;
}

size_t FakeAsyncRequester::KeptCallbacks() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return static_cast<size_t>(std::count_if(m_entries.begin(), m_entries.end(),
                                           [](const Entry& e) { return e.callback != nullptr; }));
}

int FakeAsyncRequester::ControllerReferences() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  int references = 0;
  for (const Entry& entry : m_entries) references += entry.controller->RefCount();
  return references;
}

void FakeAsyncRequester::JoinThread() {
  // Joined outside the lock, because the thread needs m_mutex to finish. Moving it out lets a
  // later SendQueuedRequests start another.
  std::thread thread;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    thread = std::move(m_thread);
  }
  if (thread.joinable()) thread.join();
}

tova::result_code_t FakeAsyncRequesterFactory::CreateAsyncRequester(
    const tova::string8_t* name, uint32_t version, const void* reserved,
    qarn::IAsyncRequester** requester) {
  if (requester == nullptr) return kInvalidArgument;
  std::lock_guard<std::mutex> lock(m_mutex);
  m_calls.push_back(Call{name != nullptr ? std::string(name->data(), name->size()) : "(null)",
                         version, reserved});
  // Only a negative code fails the call. The caller gets its own reference to the left object and
  // must release it although the call failed.
  if (m_failure < 0) {
    if (m_left != nullptr) m_left->AddRef();
    *requester = m_left;
    return m_failure;
  }
  if (m_requester != nullptr) m_requester->AddRef();
  *requester = m_requester;
  return 0;
}

// Takes no reference to the left object, so it must outlive the calls that hand it out.
void FakeAsyncRequesterFactory::FailWith(tova::result_code_t code, qarn::IAsyncRequester* left) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_failure = code;
  m_left = left;
}

std::vector<FakeAsyncRequesterFactory::Call> FakeAsyncRequesterFactory::Calls() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_calls;
}

}  // namespace fake_host
