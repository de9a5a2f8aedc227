/*
 * Checks how MessageBuilder joins text pieces, ranges and numbers into one message, where the
 * length limit applies to each piece and not to the whole. This executable also replaces the
 * global allocation operators, so that one test can make memory run out during an Append and check
 * that the text survives.
 */
#include "utils/message_builder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

// The replacement operators below pair malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
// Constant-initialized, so allocations made before main already read false. Atomic because
// operator new may run on several threads.
std::atomic<bool> g_fail_allocations{false};
}  // namespace

// Lets a test make every allocation of this executable fail.
void* operator new(size_t size) {
  if (g_fail_allocations.load()) throw std::bad_alloc();
  // malloc(0) may return null, which would look like a failure here, while operator new must
  // return a real pointer even for size 0.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

TEST(MessageBuilderTest, TextPiecesAreCutAt511Characters) {
  struct Case {
    size_t length;
    std::string expected;
  };
  // 511 characters still fit whole. From 512 on, the first 508 and three dots are kept, which is
  // again 511.
  const Case cases[] = {
      {0, ""},
      {1, "x"},
      {511, std::string(511, 'x')},
      {512, std::string(508, 'x') + "..."},
      {5000, std::string(508, 'x') + "..."},
  };
  for (const Case& c : cases) {
    std::string piece(c.length, 'x');
    MessageBuilder as_pointer;
    as_pointer.Append(piece.c_str());
    EXPECT_EQ(as_pointer.Text(), c.expected) << c.length;
    MessageBuilder as_string;
    as_string.Append(piece);
    EXPECT_EQ(as_string.Text(), c.expected) << c.length;
  }
}

TEST(MessageBuilderTest, RangesAreCutWithoutEllipsis) {
  std::string text(600, 'y');
  MessageBuilder builder;
  // The view of 600 is cut to 511, and the next range still adds its three characters, 514 in all.
  builder.Append(std::string_view(text)).Append(text.data(), 3);
  EXPECT_EQ(builder.Text(), std::string(511, 'y') + "yyy");
  // A range ends at its first NUL byte, as a text piece does.
  MessageBuilder with_nul;
  with_nul.Append(std::string_view("ab\0cd", 5));
  EXPECT_EQ(with_nul.Text(), "ab");
}

TEST(MessageBuilderTest, EachPieceIsCutAloneAndTheMessageGrowsPastTheCut) {
  std::string long_url(700, 'u');
  MessageBuilder builder;
  builder.Append("URL: ").Append(long_url).Append(" tail");
  // 5 + 511 + 5 characters: the cut of the middle piece takes no room from the tail.
  EXPECT_EQ(builder.Text(), "URL: " + std::string(508, 'u') + "..." + " tail");
}

TEST(MessageBuilderTest, NullTextAndStringWithNul) {
  MessageBuilder builder;
  // A null pointer is written as "(null)", and a std::string ends at its first NUL although its
  // size is 3.
  builder.Append(static_cast<const char*>(nullptr)).Append(std::string("a\0b", 3));
  EXPECT_EQ(builder.Text(), "(null)a");
}

TEST(MessageBuilderTest, Numbers) {
  struct Case {
    bool hex;
    // A plain function pointer lets each row call the overload for its own argument type; the
    // lambdas can convert to it because they capture nothing.
    void (*append)(MessageBuilder&);
    const char* expected;
  };
  // Hex output is upper case without a prefix, and a negative number shows the bits of its own
  // width: int32_t -1 gives eight F digits. Characters and doubles look the same in either mode.
  const Case cases[] = {
      {false, [](MessageBuilder& b) { b.AppendNumber(8); }, "8"},
      {false, [](MessageBuilder& b) { b.AppendNumber(int32_t{-42}); }, "-42"},
      {false, [](MessageBuilder& b) { b.AppendNumber(uint32_t{4294967295u}); }, "4294967295"},
      {false, [](MessageBuilder& b) { b.AppendNumber(UINT64_MAX); }, "18446744073709551615"},
      {false, [](MessageBuilder& b) { b.AppendNumber(INT64_MIN); }, "-9223372036854775808"},
      {true, [](MessageBuilder& b) { b.AppendNumber(255); }, "FF"},
      {true, [](MessageBuilder& b) { b.AppendNumber(uint32_t{0xDEADBEEF}); }, "DEADBEEF"},
      {true, [](MessageBuilder& b) { b.AppendNumber(int32_t{-1}); }, "FFFFFFFF"},
      {true, [](MessageBuilder& b) { b.AppendNumber(uint64_t{0x123456789ABCDEF0}); },
       "123456789ABCDEF0"},
      {true, [](MessageBuilder& b) { b.AppendChar('z'); }, "z"},
      {true, [](MessageBuilder& b) { b.AppendDouble(1.5); }, "1.500000"},
      {false, [](MessageBuilder& b) { b.AppendDouble(-0.25); }, "-0.250000"},
  };
  for (const Case& c : cases) {
    MessageBuilder builder;
    builder.SetHex(c.hex);
    c.append(builder);
    EXPECT_EQ(builder.Text(), c.expected);
  }
}

TEST(MessageBuilderTest, ComposesAMessage) {
  MessageBuilder builder;
  // SetHex was not called, so 12 appears in decimal and not as "C".
  builder.Append("Unexpected block type: ").AppendNumber(12u).Append(", db version: ");
  EXPECT_EQ(builder.Text(), "Unexpected block type: 12, db version: ");
  std::string taken = builder.TakeText();
  EXPECT_EQ(taken, "Unexpected block type: 12, db version: ");
}

TEST(MessageBuilderTest, FailedAppendKeepsThePreviousText) {
  MessageBuilder builder;
  builder.Append(std::string(40, 'a'));
  // This copy and `piece` are made before the flag is set, since their own allocations would fail
  // too.
  const std::string before = builder.Text();
  const std::string piece(400, 'b');
  // Guards the premise: if the 440 characters fitted the present capacity, Append would need no
  // memory and the test would prove nothing.
  ASSERT_GT(before.size() + piece.size(), builder.Text().capacity());
  g_fail_allocations = true;
  builder.Append(piece.c_str());  // needs the text to grow
  // Reset before the checks, because the test macros may allocate. Append itself must not throw,
  // or this line would be skipped and the flag would stay set.
  g_fail_allocations = false;
  EXPECT_EQ(builder.Text(), before);
  // The builder still accepts text after the failure.
  builder.Append("!");
  EXPECT_EQ(builder.Text(), before + "!");
}

}  // namespace
