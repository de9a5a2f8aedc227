/*
 * Plays the receiving end of asynchronous sends. Send copies its arguments into a call log and,
 * when the answer is not negative, parks the payload and callback with a reference on each.
 * CompleteAll or DropAll later takes the whole parked list and releases those references, and only
 * CompleteAll notifies the callbacks.
 */
#include "testing/fake_host/fake_p2p_channel.h"

namespace fake_host {

std::string ReadWholeStream(tova::IIO* stream) {
  std::string bytes;
  if (stream == nullptr || stream->Seek(tova::IIO::kSeekBegin, 0, nullptr) < 0) return bytes;
  char buffer[4096];
  for (;;) {
    uint32_t count = 0;
    // A failed read ends the loop like the end of the stream does, so the bytes gathered so far
    // are returned.
    if (stream->Read(buffer, sizeof(buffer), &count) < 0 || count == 0) break;
    bytes.append(buffer, count);
  }
  return bytes;
}

// Parked references are given back here, without any callback being told.
FakeP2PChannel::~FakeP2PChannel() { DropAll(); }

tova::result_code_t FakeP2PChannel::Send(uint32_t reserved0, uint32_t kind,
                                         const qarn::ByteRange* digest, tova::IIO* payload,
                                         const char* streamName, qarn::IP2PSenderCallback* callback,
                                         uint32_t reserved1) {
  Call call{reserved0, kind, "", ReadWholeStream(payload), streamName ? streamName : "", reserved1};
  if (digest != nullptr) {
    call.digest.assign(reinterpret_cast<const char*>(digest->begin),
                       static_cast<size_t>(digest->end - digest->begin));
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  m_calls.push_back(std::move(call));
  // A negative answer means the send was refused: it stays in the call log but nothing is parked,
  // so its callback is never completed.
  if (m_answer >= 0) {
    m_kept.push_back({payload, callback});  // first: a failing push takes no references
    if (payload) payload->AddRef();
    if (callback) callback->AddRef();
  }
  return m_answer;
}

std::vector<FakeP2PChannel::Call> FakeP2PChannel::Calls() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_calls;
}

std::vector<std::string> FakeP2PChannel::CompleteAll(int32_t outcome) {
  std::vector<Kept> kept;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Taking the list under the lock and working on it afterwards lets a callback call Send again;
    // that new send waits for the next completion.
    kept.swap(m_kept);
  }
  std::vector<std::string> payloads;
  for (const Kept& k : kept) {
    // A null payload adds an empty string, which keeps the results in step with the order of the
    // sends.
    payloads.push_back(ReadWholeStream(k.payload));
    if (k.callback) k.callback->OnRequestCompleted(outcome);
    if (k.payload) k.payload->Release();
    if (k.callback) k.callback->Release();
  }
  return payloads;
}

void FakeP2PChannel::DropAll() {
  std::vector<Kept> kept;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    kept.swap(m_kept);
  }
  for (const Kept& k : kept) {
    if (k.payload) k.payload->Release();
    if (k.callback) k.callback->Release();
  }
}

}  // namespace fake_host
