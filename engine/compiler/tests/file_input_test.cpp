/*
 * Checks exact reads, both directly on a base input and through a buffer that keeps one window of
 * it. A fake base produces bytes computable from their position and counts the reads that reach
 * it. The table-driven cases run seeks and reads in order against one buffer and compare the
 * outcome and the running count after each. The count is what shows whether a request was served
 * from the window or caused a refill.
 */
#include "engine/compiler/file_input.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/compiler/buffered_file_input.h"

namespace phishing {
namespace compiler {
namespace {

constexpr size_t kWindow = BufferedFileInput::kWindow;

// Bytes 0, 1, 2, ... (mod 251) that count the reads asked of them; a read at `zeroAt` delivers
// nothing instead of its bytes, and `endGivesZero` makes the end deliver nothing instead of
// throwing.
class CountingInput : public FileInput {
 public:
  explicit CountingInput(size_t size) : m_size(size) {}

  void Seek(uint64_t position) override { m_position = position; }
  uint64_t GetPosition() override { return m_position; }
  uint64_t GetSize() override { return m_size; }
  // Null or empty requests return before the counter moves. A read that delivers nothing or throws
  // is counted, and the expected totals below include those.
  size_t Read(uint8_t* buffer, size_t size) override {
    if (buffer == nullptr || size == 0) return 0;
    ++reads;
    // The position must match exactly: a read that starts earlier and runs across zeroAt delivers
    // its bytes as usual.
    if (m_position == zeroAt) return 0;
    if (m_position >= m_size) {
      if (endGivesZero) return 0;
      throw FileEndedException();
    }
    // The position is below the size here, so the subtraction cannot wrap.
    size_t count = std::min<uint64_t>(size, m_size - m_position);
    for (size_t i = 0; i < count; ++i) buffer[i] = ByteAt(m_position + i);
    m_position += count;
    return count;
  }
  void Reset() override { m_position = 0; }

  // 251 does not divide the window size: 65536 % 251 is 25, so a byte taken from the same offset
  // of the neighbouring window differs and is noticed.
  static uint8_t ByteAt(uint64_t position) { return static_cast<uint8_t>(position % 251); }

  size_t reads = 0;
  uint64_t zeroAt = UINT64_MAX;
  bool endGivesZero = false;

 private:
  size_t m_size;
  uint64_t m_position = 0;
};

// Reads `count` bytes at `position` exactly; "" when they are the base's bytes, else the error.
std::string ReadAt(FileInput& input, uint64_t position, size_t count) {
  std::vector<uint8_t> bytes(count);
  input.Seek(position);
  try {
    ReadExactly(input, bytes.data(), count);
  } catch (const FileEndedException&) {
    // The end of the data gets its own marker, so that cases can tell it from a "Truncated file"
    // error.
    return "<ended>";
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  for (size_t i = 0; i < count; ++i) {
    if (bytes[i] != CountingInput::ByteAt(position + i)) return "wrong byte " + std::to_string(i);
  }
  EXPECT_EQ(input.GetPosition(), position + count);
  return "";
}

struct Step {
  uint64_t position;
  size_t count;
  std::string outcome;  // "" for the right bytes
  // The count runs on through a case. With 100 bytes, the read at 100 fails as read 2 and leaves
  // no usable window, so 10 bytes at 95 cost two more: one gives 5 bytes, the next meets the end,
  // making 4.
  size_t reads;         // base reads so far
};

struct Case {
  const char* name;
  size_t size;
  std::function<void(CountingInput&)> setup;
  std::vector<Step> steps;
};

TEST(BufferedFileInput, ServesReadsFromOneWindowAndRefillsWhenLeft) {
  const Case cases[] = {
      {"one read per window, refilled at 64 KiB",
       kWindow + 100,
       nullptr,
       {{0, 10, "", 1}, {10, kWindow - 10, "", 1}, {kWindow, 100, "", 2}}},
      {"a read across the window's end is completed from the next",
       kWindow + 100,
       nullptr,
       {{0, 1, "", 1}, {kWindow - 4, 8, "", 2}}},
      {"a seek back into the window reads no more",
       1000,
       nullptr,
       {{0, 100, "", 1}, {5, 5, "", 1}, {99, 1, "", 1}}},
      {"a seek past the window refills there",
       3 * kWindow,
       nullptr,
       {{0, 1, "", 1}, {2 * kWindow + 7, 9, "", 2}, {3, 3, "", 3}}},
      {"the end of the data ends the read",
       100,
       nullptr,
       {{90, 10, "", 1}, {100, 1, "<ended>", 2}, {95, 10, "<ended>", 4}}},
      {"a base giving nothing at the end is a truncated file",
       100,
       [](CountingInput& base) { base.endGivesZero = true; },
       {{95, 10, "Truncated file", 2}}},
      {"a base giving nothing before the end is a truncated file",
       3 * kWindow,
       [](CountingInput& base) { base.zeroAt = 2 * kWindow; },
       {{0, 10, "", 1}, {2 * kWindow, 10, "Truncated file", 2}, {2 * kWindow - 4, 8, "", 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CountingInput base(c.size);
    if (c.setup) c.setup(base);
    // Steps share this buffer, so a step's expected count depends on the window left by the one
    // before it.
    BufferedFileInput buffered(base);
    // Asking for the size must not read from the base, or the first step's count of 1 would be
    // exceeded.
    EXPECT_EQ(buffered.GetSize(), c.size);
    for (const Step& step : c.steps) {
      SCOPED_TRACE(step.position);
      EXPECT_EQ(ReadAt(buffered, step.position, step.count), step.outcome);
      EXPECT_EQ(base.reads, step.reads);
    }
  }
}

TEST(FileInput, ReadExactlyThroughTheBaseAlone) {
  CountingInput base(10);
  EXPECT_EQ(ReadAt(base, 0, 10), "");
  EXPECT_EQ(ReadAt(base, 10, 1), "<ended>");
  base.zeroAt = 2;
  EXPECT_EQ(ReadAt(base, 2, 4), "Truncated file");
  uint8_t byte = 0;
  // The base still stands at zeroAt, where a read of one byte or more would fail; asking for zero
  // bytes must succeed regardless.
  EXPECT_NO_THROW(ReadExactly(base, &byte, 0));
}

}  // namespace
}  // namespace compiler
}  // namespace phishing
