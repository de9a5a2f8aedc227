/*
 * Checks the layout, growth and failure behaviour of two small strings, one holding 23 characters
 * in place and one holding 47. The tests fill them through append, push_back and assign, copy and
 * move them, then read back text, capacity and raw object bytes. Capacity depends on the earlier
 * growth steps, so the expected numbers hold only for the order of calls shown. A shared helper
 * compares the text and its terminator.
 */
#include "tova/rtl/small_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace tova {
namespace detail {
namespace {

// A wrong size ends this helper at once, before the bytes are compared; the calling test still
// goes on.
template <typename S>
void ExpectText(const S& s, const std::string& expected) {
  ASSERT_EQ(s.size(), expected.size());
  EXPECT_EQ(std::string(s.data(), s.size()), expected);
  EXPECT_EQ(s.c_str()[s.size()], '\0');
}

TEST(SmallString, InlineLastByteHoldsFreeRoomAndFullTextEndsWithIt) {
  SmallString s;
  EXPECT_TRUE(s.empty());
  EXPECT_TRUE(s.is_inline());
  const unsigned char* raw = reinterpret_cast<const unsigned char*>(&s);
  // The last byte is 23 minus the length: 23 when empty, 20 after three characters, 0 after 23.
  EXPECT_EQ(raw[23], 23);
  s.append("abc", 3);
  EXPECT_EQ(raw[23], 20);
  s.append(20, 'x');
  EXPECT_TRUE(s.is_inline());
  EXPECT_EQ(s.capacity(), 23u);
  EXPECT_EQ(raw[23], 0);  // the terminator of a full text
  ExpectText(s, "abc" + std::string(20, 'x'));
}

TEST(SmallString, GrowthFollowsDoublingAndLargeAppendRules) {
  struct Case {
    size_t start;     // characters already there
    size_t appended;  // characters appended at once
    size_t capacity;  // capacity after the append
  };
  const Case cases[] = {
      {23, 1, 47},   // the 24th character moves to the heap
      {47, 1, 95},   // 47 grows to 95
      {0, 30, 53},   // n >= capacity: 23 + 30 + 2 = 55, even 54, capacity 53
      {10, 20, 47},  // n < capacity: 2 * 23 + 2
      {0, 23, 23},   // exactly full stays inline
  };
  for (const Case& c : cases) {
    SmallString s;
    // For a start of 47, the 24th push raises the capacity to 47 and the rest fill that block
    // exactly, so the append that follows has to grow again.
    for (size_t i = 0; i < c.start; ++i) s.push_back('a');  // grows one step at a time
    std::string text(c.appended, 'b');
    s.append(text.data(), text.size());
    EXPECT_EQ(s.capacity(), c.capacity) << c.start << "+" << c.appended;
    ExpectText(s, std::string(c.start, 'a') + text);
    // The count form grows by the same rule.
    SmallString t;
    for (size_t i = 0; i < c.start; ++i) t.push_back('a');
    t.append(c.appended, 'b');
    EXPECT_EQ(t.capacity(), c.capacity) << c.start << "+" << c.appended;
    ExpectText(t, std::string(c.start, 'a') + text);
  }
}

TEST(SmallString, AppendOfOwnTextIsSafeInPlaceAndWhenGrowing) {
  SmallString s;
  s.append("0123456789", 10);
  s.append(s.data(), s.size());  // fits in place
  ExpectText(s, "01234567890123456789");
  // 20 + 18 = 38 no longer fits in 23, so the source must stay readable until its characters are
  // copied.
  s.append(s.data() + 2, 18);  // forces growth; source is the old block
  ExpectText(s,
             "01234567890123456789"
             "234567890123456789");
  // 38 + 38 = 76 exceeds the capacity of 47 left by the previous growth.
  s.append(s.data(), s.size());  // heap to bigger heap
  ExpectText(s, std::string("01234567890123456789234567890123456789") +
                    "01234567890123456789234567890123456789");
}

TEST(SmallString, ZeroCountsChangeNothing) {
  SmallString s;
  s.append("abc", 3);
  s.append(nullptr, 0);
  s.append(0, 'x');
  ExpectText(s, "abc");
}

TEST(SmallString, TooLongAppendThrowsBadAllocAndKeepsText) {
  SmallString s;
  s.append(30, 'q');
  // 30 + (SIZE_MAX - 5) wraps round to 24, so a limit check on the plain sum would miss it.
  EXPECT_THROW(s.append(SIZE_MAX - 5, 'z'), std::bad_alloc);
  EXPECT_THROW(s.append(SmallStringCore::kMaxLength, 'z'), std::bad_alloc);
  ExpectText(s, std::string(30, 'q'));
  SmallString inlineText;
  inlineText.append("ab", 2);
  // Here the sum wraps to 1, which would even seem to fit inline.
  EXPECT_THROW(inlineText.append(SIZE_MAX, 'z'), std::bad_alloc);
  ExpectText(inlineText, "ab");
}

TEST(SmallString, AssignGrowsByTheMissingLength) {
  SmallString s;
  s.assign("short", 5);
  EXPECT_TRUE(s.is_inline());
  ExpectText(s, "short");
  std::string longText(30, 'm');
  s.assign(longText.data(), longText.size());
  EXPECT_EQ(s.capacity(), 49u);  // room made for the missing 25: 23 + 25 + 2
  ExpectText(s, longText);
  // The source is the tail of the string's own text. The heap block is kept although five
  // characters would fit inline.
  s.assign(s.data() + 25, 5);
  ExpectText(s, "mmmmm");
  EXPECT_EQ(s.capacity(), 49u);
  SmallString fresh;
  fresh.assign(longText.data(), longText.size());
  EXPECT_EQ(fresh.capacity(), 53u);  // a block of 30 + 25 rounded down to even
}

TEST(SmallString, CopyAndMoveKeepTextAndOwnership) {
  SmallString a;
  a.append(40, 'h');
  SmallString b(a);
  ExpectText(b, std::string(40, 'h'));
  EXPECT_NE(a.data(), b.data());
  SmallString c(std::move(a));
  ExpectText(c, std::string(40, 'h'));
  // A moved-from string must read as empty, with its terminator in place.
  ExpectText(a, "");
  SmallString d;
  d.append("in", 2);
  d = std::move(c);
  ExpectText(d, std::string(40, 'h'));
  b = d;
  ExpectText(b, std::string(40, 'h'));
}

TEST(SmallString47, HoldsFortySevenInPlace) {
  SmallString47 s;
  const unsigned char* raw = reinterpret_cast<const unsigned char*>(&s);
  EXPECT_EQ(sizeof(s), 48u);
  EXPECT_EQ(raw[47], 47);
  s.append(47, '9');
  EXPECT_TRUE(s.is_inline());
  EXPECT_EQ(raw[47], 0);
  s.push_back('.');
  EXPECT_FALSE(s.is_inline());
  // The same doubling rule: 2 * 47 + 2 = 96 bytes, one of them for the terminator.
  EXPECT_EQ(s.capacity(), 95u);
  ExpectText(s, std::string(47, '9') + ".");
}

}  // namespace
}  // namespace detail
}  // namespace tova
