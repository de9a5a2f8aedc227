// FakeP2PChannel: the host's peer-to-peer channel for tests. Records the arguments of every
// Send, reads the whole payload during the call, keeps a reference on the payload stream and
// the callback, answers a chosen result, and completes the kept sends later (any thread) with
// a chosen outcome, reading the payload again then. Thread-safe.
#ifndef TESTING_FAKE_HOST_FAKE_P2P_CHANNEL_H_
#define TESTING_FAKE_HOST_FAKE_P2P_CHANNEL_H_

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "host_api/qarn/p2p_sender.h"
#include "testing/fake_host/fake_object.h"

namespace fake_host {

class FakeP2PChannel : public FakeObject<qarn::IP2PSenderAsync> {
 public:
  struct Call {
    uint32_t reserved0;
    uint32_t kind;
    std::string digest;   // the bytes of the digest range
    std::string payload;  // read during the call
    std::string streamName;
    uint32_t reserved1;
  };

  ~FakeP2PChannel();

  tova::result_code_t Send(uint32_t reserved0, uint32_t kind, const qarn::ByteRange* digest,
                           tova::IIO* payload, const char* streamName,
                           qarn::IP2PSenderCallback* callback, uint32_t reserved1) override;

  void SetAnswer(tova::result_code_t result) { m_answer = result; }
  std::vector<Call> Calls() const;
  // Completes every kept send with `outcome`; returns each payload as read now.
  std::vector<std::string> CompleteAll(int32_t outcome);
  // Lets go of the kept streams and callbacks without completing.
  void DropAll();

 private:
  struct Kept {
    tova::IIO* payload;
    qarn::IP2PSenderCallback* callback;
  };

  mutable std::mutex m_mutex;
  tova::result_code_t m_answer = 1;
  std::vector<Call> m_calls;
  std::vector<Kept> m_kept;
};

// The whole stream from its start, through Seek and Read.
std::string ReadWholeStream(tova::IIO* stream);

}  // namespace fake_host

#endif  // TESTING_FAKE_HOST_FAKE_P2P_CHANNEL_H_
