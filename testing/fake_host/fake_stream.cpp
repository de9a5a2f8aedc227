/*
 * Implements a seekable byte stream in memory whose operations can be made to fail or read short.
 * Read and Write work at a shared position that they advance and Seek moves; the position may lie
 * past the end of the data. Each operation first asks Fails, which counts the call and applies an
 * armed failure before the arguments are looked at, so a failing call changes neither bytes nor
 * position.
 */
#include "testing/fake_host/fake_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "tova/rtl/result_codes.h"

namespace fake_host {
namespace {

// Beyond this a test asked for more than any test needs: refuse rather than exhaust memory.
constexpr uint64_t kMaxBytes = uint64_t{1} << 30;

}  // namespace

bool FakeStream::Fails(Op op, tova::result_code_t* code) {
  // The count includes the current call, and calls later refused for bad arguments count too. With
  // from_call 3, counts 1 and 2 pass and the failure holds from 3 onward.
  const uint32_t call = ++m_calls[Index(op)];
  const Failure& failure = m_failures[Index(op)];
  if (!failure.armed || call < failure.from_call) return false;
  *code = failure.code;
  return true;
}

void FakeStream::FailWith(Op op, tova::result_code_t code, uint32_t from_call) {
  m_failures[Index(op)] = Failure{true, code, from_call};
}

// The call count runs on, so the from_call of a later FailWith is still measured against earlier
// calls.
void FakeStream::ClearFailure(Op op) { m_failures[Index(op)] = Failure{}; }

tova::result_code_t FakeStream::Read(void* buffer, uint32_t size, uint32_t* count) {
  tova::result_code_t code = tova::sOk;
  if (Fails(Op::kRead, &code)) return code;
  if (count == nullptr || (buffer == nullptr && size != 0)) return tova::eInvalidArgument;
  uint64_t take = 0;
  // Comparing first keeps the subtraction below from wrapping when the position is past the end;
  // such a read succeeds with a count of 0.
  if (!m_zero_reads && m_position < m_bytes.size()) {
    take = std::min<uint64_t>(size, m_bytes.size() - m_position);
    // With 10 bytes, position 4, size 8 and a limit of 5, take goes from 6 to 5 and the position
    // ends at 9.
    if (m_read_limit != 0) take = std::min<uint64_t>(take, m_read_limit);
  }
  if (take != 0) std::memcpy(buffer, m_bytes.data() + m_position, take);
  m_position += take;
  *count = static_cast<uint32_t>(take);
  return tova::sOk;
}

tova::result_code_t FakeStream::Write(const void* buffer, uint32_t size, uint32_t* count) {
  tova::result_code_t code = tova::sOk;
  if (Fails(Op::kWrite, &code)) return code;
  if (count == nullptr || (buffer == nullptr && size != 0)) return tova::eInvalidArgument;
  if (size != 0) {
    // The position is tested first so that the subtraction cannot wrap, and subtracting instead of
    // adding avoids overflow for large positions.
    if (m_position > kMaxBytes || size > kMaxBytes - m_position) return tova::eOutOfSpace;
    const uint64_t end = m_position + size;
    // Grows only, so a write inside the data keeps the tail. Writing 3 bytes at position 6 of a
    // 4-byte stream resizes it to 9 and leaves zeros at 4 and 5.
    if (end > m_bytes.size()) m_bytes.resize(end);
    std::memcpy(m_bytes.data() + m_position, buffer, size);
    m_position = end;
  }
  *count = size;
  return tova::sOk;
}

tova::result_code_t FakeStream::Seek(uint32_t origin, int64_t offset, uint64_t* position) {
  tova::result_code_t code = tova::sOk;
  if (Fails(Op::kSeek, &code)) return code;
  uint64_t base = 0;
  switch (origin) {
    case kSeekBegin:
      base = 0;
      break;
    case kSeekCurrent:
      base = m_position;
      break;
    case kSeekEnd:
      base = m_bytes.size();
      break;
    default:
      return tova::eInvalidArgument;
  }
  uint64_t target = 0;
  if (offset < 0) {
    // Negating offset + 1 avoids overflow for the smallest int64_t, which has no positive
    // counterpart. For -5 this gives 4 + 1 = 5.
    const uint64_t back = static_cast<uint64_t>(-(offset + 1)) + 1;
    if (back > base) return tova::eInvalidArgument;
    target = base - back;
  } else {
    const uint64_t ahead = static_cast<uint64_t>(offset);
    if (ahead > std::numeric_limits<uint64_t>::max() - base) return tova::eOutOfRange;
    target = base + ahead;
  }
  // Reached only by valid targets, so a refused seek keeps the old position. A target past the end
  // is accepted and does not grow the data.
  m_position = target;
  if (position != nullptr) *position = target;
  return tova::sOk;
}

tova::result_code_t FakeStream::GetPosition(uint64_t* position) {
  tova::result_code_t code = tova::sOk;
  if (Fails(Op::kGetPosition, &code)) return code;
  if (position == nullptr) return tova::eInvalidArgument;
  *position = m_position;
  return tova::sOk;
}

tova::result_code_t FakeStream::GetSize(uint64_t* size) {
  tova::result_code_t code = tova::sOk;
  if (Fails(Op::kGetSize, &code)) return code;
  if (size == nullptr) return tova::eInvalidArgument;
  *size = m_bytes.size();
  return tova::sOk;
}

tova::result_code_t FakeStream::SetSize(uint64_t size) {
  tova::result_code_t code = tova::sOk;
  if (Fails(Op::kSetSize, &code)) return code;
  if (size > kMaxBytes) return tova::eOutOfSpace;
  // The position is left alone, so after shrinking it can lie past the end, where Read returns 0
  // bytes and Write fills the gap.
  m_bytes.resize(size);
  return tova::sOk;
}

tova::result_code_t FakeStream::Flush() {
  tova::result_code_t code = tova::sOk;
  // There is nothing to flush; the call matters only for its count and an armed failure.
  if (Fails(Op::kFlush, &code)) return code;
  return tova::sOk;
}

}  // namespace fake_host
