/*
 * Exercises the three string forms, with units of one, two and four bytes, against an allocator
 * that counts blocks, bytes, references and bad frees. Text makes predictable content of a chosen
 * length, and ExpectText compares size, content and terminator in one step. Most lengths sit
 * around the inline capacity or the current heap capacity, so that both staying put and moving to
 * a new buffer are run. Strings are locals of the test bodies, so they are gone by the time
 * TearDown demands that nothing is left over.
 */
#include "tova/rtl/basic_string.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "testing/fake_host/fake_allocator.h"

namespace tova {
namespace types {
namespace {

using fake_host::FakeAllocator;

class BasicStringTest : public ::testing::Test {
 protected:
  // Runs after the test body has ended and its strings are destroyed, so a leaked buffer or a
  // reference not given back fails the test that caused it.
  void TearDown() override {
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
    EXPECT_EQ(allocator.BadFrees(), 0u);
    EXPECT_EQ(allocator.RefCount(), 0);
  }
  FakeAllocator allocator;
};

// Repeats the alphabet, so that shifted or cut text compares as different: Text<char>(28) ends in
// "zab".
template <typename CharT>
std::basic_string<CharT> Text(size_t n) {
  std::basic_string<CharT> text;
  for (size_t i = 0; i < n; ++i) text.push_back(static_cast<CharT>('a' + i % 26));
  return text;
}

template <typename S, typename CharT>
void ExpectText(const S& s, const std::basic_string<CharT>& expected) {
  // A size mismatch ends this helper only; the calling test goes on.
  ASSERT_EQ(s.size(), expected.size());
  EXPECT_EQ(std::basic_string<CharT>(s.data(), s.size()), expected);
  // The terminator stands one unit past the text and is not part of size().
  EXPECT_EQ(s.data()[s.size()], CharT());
}

TEST_F(BasicStringTest, LayoutAndLimitsOfTheThreeForms) {
  EXPECT_EQ(sizeof(string8_t), 48u);
  EXPECT_EQ(sizeof(string16_t), 48u);
  EXPECT_EQ(sizeof(string32_t), 48u);
  // Each limit is the number of units in 2^64 bytes, less two: for two-byte units that is 2^63 -
  // 2.
  EXPECT_EQ(string8_t::max_size(), 0xFFFFFFFFFFFFFFFEull);
  EXPECT_EQ(string16_t::max_size(), 0x7FFFFFFFFFFFFFFEull);
  EXPECT_EQ(string32_t::max_size(), 0x3FFFFFFFFFFFFFFEull);
  string16_t empty;
  // Seven units and a terminator of two bytes each fill 16 inline bytes, the same room as 15 + 1
  // narrow units.
  EXPECT_EQ(empty.capacity(), 7u);
  EXPECT_TRUE(empty.is_inline());
  EXPECT_EQ(empty.allocator().get(), nullptr);
}

// Inline up to the inline capacity, then a first heap buffer of twice that, asked for with
// room for the terminator.
TEST_F(BasicStringTest, InlineLimitAndFirstHeapBufferOfEachForm) {
  struct Case {
    size_t units;
    size_t capacity;
    size_t bytes;  // 0: stays inline
  };
  // 16 units do not fit inline, so the buffer holds 2 * 15 = 30 units in 31 bytes. 31 units are
  // more than that doubling, so they get exactly 31, in 32 bytes.
  const Case narrow[] = {{15, 15, 0}, {16, 30, 31}, {31, 31, 32}};
  for (const Case& c : narrow) {
    std::string text = Text<char>(c.units);
    string8_t s(text.c_str(), &allocator);
    EXPECT_EQ(s.capacity(), c.capacity) << c.units;
    EXPECT_EQ(allocator.LiveBytes(), c.bytes) << c.units;
    ExpectText(s, text);
    string8_t copy(s);
    EXPECT_EQ(copy.capacity(), c.capacity);
    ExpectText(copy, text);
  }
  const Case wide[] = {{7, 7, 0}, {8, 14, 30}};
  for (const Case& c : wide) {
    std::u16string text = Text<char16_t>(c.units);
    string16_t source(text.data(), text.size());  // malloc
    string16_t s(allocator.AsPrimary());
    s.append(source.data(), source.size());
    string16_t copy(s);
    EXPECT_EQ(copy.capacity(), c.capacity) << c.units;
    // The source has no allocator and is not counted here, so the factor 2 stands for s and copy:
    // with 8 units, 2 * 30 = 60 bytes.
    EXPECT_EQ(allocator.LiveBytes(), 2 * c.bytes) << c.units;
    ExpectText(copy, text);
  }
  // Four units need a buffer of 2 * 3 = 6 units, and with the terminator (6 + 1) * 4 = 28 bytes.
  const Case units32[] = {{3, 3, 0}, {4, 6, 28}};
  for (const Case& c : units32) {
    std::u32string text = Text<char32_t>(c.units);
    string32_t s(text.data(), text.size(), &allocator);
    string32_t copy(s);
    EXPECT_EQ(copy.capacity(), c.capacity);
    EXPECT_EQ(allocator.LiveBytes(), 2 * c.bytes);
    ExpectText(copy, text);
  }
}

TEST_F(BasicStringTest, AllocatorIsReferencedWhileHeldAndEveryAllocIsFreed) {
  {
    string8_t a("short", &allocator);
    EXPECT_EQ(allocator.RefCount(), 1);
    string8_t b(Text<char>(40).c_str(), &allocator);
    string8_t c(b);
    string16_t d(u"0123456789", &allocator);
    string16_t e(std::move(d));  // own reference; d keeps its own
    EXPECT_EQ(allocator.RefCount(), 5);
    // The blocks belong to b, c and e: a is inline, and d handed its buffer to e.
    EXPECT_EQ(allocator.LiveBlocks(), 3u);
    ExpectText(e, std::u16string(u"0123456789"));
    ExpectText(d, std::u16string());
    EXPECT_EQ(d.capacity(), 7u);
    a = b;
    b = std::move(c);
  }
  EXPECT_EQ(allocator.AllocCount(), allocator.FreeCount());
}

TEST_F(BasicStringTest, GrowthDoublesAndAppendZeroTouchesNothing) {
  string8_t s(Text<char>(30).c_str(), &allocator);
  EXPECT_EQ(s.capacity(), 30u);
  s.append("x", 1);
  // 31 units are needed and twice 30 is enough. The 61 live bytes checked next show that the old
  // buffer is already freed.
  EXPECT_EQ(s.capacity(), 60u);
  EXPECT_EQ(allocator.LiveBytes(), 61u);
  s.append(Text<char>(100).c_str(), 100);  // more than doubling: exactly size + n
  EXPECT_EQ(s.capacity(), 131u);
  const char* before = s.data();
  s.data()[s.size()] = '#';  // append of nothing must not even write a terminator
  s.append(nullptr, 0);
  EXPECT_EQ(s.data(), before);
  EXPECT_EQ(s.data()[s.size()], '#');
  s.data()[s.size()] = '\0';
}

TEST_F(BasicStringTest, AppendOfOwnTextDoublesItAlsoWhenGrowing) {
  struct Case {
    size_t units;
    bool grows;
  };
  // From 5 units to 10 stays within the 15 inline ones, 10 to 20 leaves the inline buffer, and 30
  // to 60 replaces a heap buffer of 30.
  const Case cases[] = {{5, false}, {10, true}, {30, true}};
  for (const Case& c : cases) {
    std::string text = Text<char>(c.units);
    string8_t s(text.c_str(), &allocator);
    size_t capacity = s.capacity();
    // The source lies in the buffer that growth replaces, so the text must be read before that
    // buffer is released.
    s.append(s.data(), s.size());
    EXPECT_EQ(s.capacity() != capacity, c.grows) << c.units;
    ExpectText(s, text + text);
    std::u16string wideText = Text<char16_t>(c.units / 2 + 1);
    string16_t w(wideText.c_str(), &allocator);
    w.append(w.data() + 1, w.size() - 1);
    ExpectText(w, wideText + wideText.substr(1));
  }
}

TEST_F(BasicStringTest, ReserveExtraKeepsOldBufferInTheRecordUntilReleased) {
  string8_t s(Text<char>(20).c_str(), &allocator);
  detail::PendingFree record;
  // 20 + 5 units fit in the capacity of 30, so no buffer is replaced and the record stays empty.
  s.reserve_extra(&record, 5);  // fits: nothing
  EXPECT_EQ(record.buffer, nullptr);
  const char* old = s.data();
  s.reserve_extra(&record, 50);
  EXPECT_EQ(record.buffer, old);
  EXPECT_EQ(record.allocator, &s.allocator());
  // The count is the old capacity of 30 plus the terminator, which is the size of the block and
  // not of the text.
  EXPECT_EQ(record.count, 31u);
  EXPECT_EQ(std::string(static_cast<char*>(record.buffer), 20), Text<char>(20));
  EXPECT_EQ(allocator.LiveBlocks(), 2u);
  const char* second = s.data();
  s.reserve_extra(&record, 500);  // releases what the record held first
  EXPECT_EQ(record.buffer, second);
  EXPECT_EQ(allocator.LiveBlocks(), 2u);
  detail::FreeWithAllocator(record);
  EXPECT_EQ(allocator.LiveBlocks(), 1u);
  EXPECT_EQ(std::string(s.data(), s.size()), Text<char>(20));

  string8_t inlineText("abc", &allocator);
  detail::PendingFree untouched;
  // Inline text has no heap block to hand over, so the record is not filled although the string
  // grows.
  inlineText.reserve_extra(&untouched, 100);
  EXPECT_EQ(untouched.buffer, nullptr);
  EXPECT_EQ(untouched.allocator, nullptr);
}

TEST_F(BasicStringTest, FailuresThrowAndLeaveTheStringUnchanged) {
  string8_t s(Text<char>(20).c_str(), &allocator);
  // Makes the next Alloc fail. 20 + 20 units exceed the capacity of 30, so the append has to ask
  // for a buffer.
  allocator.FailAllocNumber(1);
  EXPECT_THROW(s.append(Text<char>(20).c_str(), 20), std::bad_alloc);
  ExpectText(s, Text<char>(20));
  EXPECT_EQ(s.capacity(), 30u);
  try {
    // 20 + (max_size() - 19) is max_size() + 1, the smallest request that is over the limit.
    s.reserve_extra(nullptr, string8_t::max_size() - 19);
    FAIL();
  } catch (const std::length_error& e) {
    EXPECT_STREQ(e.what(), "tova::basic_string_t::reserve_extra()");
  }
  string16_t w(u"abc");
  EXPECT_THROW(w.reserve_extra(nullptr, string16_t::max_size()), std::length_error);
  // A heap buffer that cannot be had gives the allocator back before the constructor leaves.
  allocator.FailAllocNumber(1);
  EXPECT_THROW(string8_t(Text<char>(16).c_str(), &allocator), std::bad_alloc);
  allocator.FailAllocNumber(1);
  EXPECT_THROW(string8_t copy(s), std::bad_alloc);
  // The one reference is that of s; both failed constructions gave theirs back.
  EXPECT_EQ(allocator.RefCount(), 1);
}

TEST_F(BasicStringTest, AssignReplacesTheWholeTextFromAnySource) {
  string8_t s("first", &allocator);
  s.assign(Text<char>(40).c_str(), 40);
  ExpectText(s, Text<char>(40));
  // The source is the tail of the string's own text, so units 30 to 39 have to reach the front
  // intact.
  s.assign(s.data() + 30, 10);
  ExpectText(s, Text<char>(40).substr(30));
  s = std::string_view("");
  ExpectText(s, std::string());
  string8_t other(Text<char>(50).c_str());  // malloc-backed
  s = other;
  // Assignment copies the text only: s keeps its allocator although other has none.
  EXPECT_EQ(s.allocator().get(), allocator.AsPrimary());
  ExpectText(s, Text<char>(50));
}

TEST_F(BasicStringTest, SwapKeepsInlineTextsInTheirOwnBuffers) {
  string8_t a("inline");
  string8_t b(Text<char>(40).c_str(), &allocator);
  a.swap(b);
  // The heap buffer changes hands together with its allocator, while the inline text has to be
  // copied, since it lives inside the string object.
  ExpectText(a, Text<char>(40));
  ExpectText(b, std::string("inline"));
  EXPECT_TRUE(b.is_inline());
  EXPECT_EQ(a.allocator().get(), allocator.AsPrimary());
  string8_t c("x");
  b.swap(c);
  EXPECT_TRUE(b.is_inline());
  EXPECT_TRUE(c.is_inline());
  ExpectText(c, std::string("inline"));
}

}  // namespace
}  // namespace types
}  // namespace tova
