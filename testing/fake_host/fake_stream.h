// Fake host stream: an in-memory tova::IIO over a byte buffer that a test can make misbehave:
// any operation fails with a chosen code (from its N-th call on), reads are cut to at most K
// bytes, or return 0 bytes. Test support only; one thread at a time, like a host stream.
#ifndef TESTING_FAKE_HOST_FAKE_STREAM_H_
#define TESTING_FAKE_HOST_FAKE_STREAM_H_

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "host_api/tova/iio.h"
#include "testing/fake_host/fake_object.h"

namespace fake_host {

class FakeStream final : public FakeObject<tova::IIO> {
 public:
  enum class Op { kRead, kWrite, kSeek, kGetPosition, kGetSize, kSetSize, kFlush };
  static constexpr size_t kOpCount = 7;

  FakeStream() = default;
  explicit FakeStream(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
  explicit FakeStream(std::string_view bytes) : m_bytes(bytes.begin(), bytes.end()) {}
  FakeStream(const FakeStream&) = delete;
  FakeStream& operator=(const FakeStream&) = delete;

  // Read copies min(size, bytes left, read limit) bytes; at or past the end it gives 0 bytes.
  tova::result_code_t Read(void* buffer, uint32_t size, uint32_t* count) override;
  // Write stores at the position and grows the buffer (zero-filled over a gap); the buffer
  // never grows past 1 GiB (eOutOfSpace).
  tova::result_code_t Write(const void* buffer, uint32_t size, uint32_t* count) override;
  // Seek past the end is allowed; before the start, or an unknown origin, is eInvalidArgument.
  tova::result_code_t Seek(uint32_t origin, int64_t offset, uint64_t* position) override;
  tova::result_code_t GetPosition(uint64_t* position) override;
  tova::result_code_t GetSize(uint64_t* size) override;
  // Truncates or zero-extends (at most 1 GiB); the position is kept.
  tova::result_code_t SetSize(uint64_t size) override;
  tova::result_code_t Flush() override;

  // Calls of `op` numbered `from_call` (1 = the first) and later fail with `code`; the
  // out-parameters are then left untouched.
  void FailWith(Op op, tova::result_code_t code, uint32_t from_call = 1);
  void ClearFailure(Op op);
  // Each Read gives at most `max_bytes` (short reads); 0 lifts the limit.
  void SetReadLimit(uint32_t max_bytes) { m_read_limit = max_bytes; }
  // Every Read succeeds with 0 bytes, wherever the position is.
  void SetZeroReads(bool on) { m_zero_reads = on; }

  const std::vector<uint8_t>& Bytes() const { return m_bytes; }
  uint64_t Position() const { return m_position; }
  // Calls of `op` so far, failed ones included.
  uint32_t Calls(Op op) const { return m_calls[Index(op)]; }

 private:
  struct Failure {
    bool armed = false;
    tova::result_code_t code = 0;
    uint32_t from_call = 1;
  };

  static size_t Index(Op op) { return static_cast<size_t>(op); }
  // Counts the call and answers whether it must fail (with *code).
  bool Fails(Op op, tova::result_code_t* code);

  std::vector<uint8_t> m_bytes;
  uint64_t m_position = 0;
  uint32_t m_read_limit = 0;
  bool m_zero_reads = false;
  std::array<uint32_t, kOpCount> m_calls{};
  std::array<Failure, kOpCount> m_failures{};
};

}  // namespace fake_host

#endif  // TESTING_FAKE_HOST_FAKE_STREAM_H_
