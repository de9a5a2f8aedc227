/*
 * Checks that bytes turn into two lower-case hex digits each, and that the digit scan returns the
 * end when it meets no other byte.
 */
#include "tova/rtl/text.h"

#include <gtest/gtest.h>

#include <string>

namespace tova {
namespace text {
namespace {

TEST(BytesToHexTest, LowerCaseHighHalfFirst) {
  const uint8_t bytes[] = {0x00, 0xff, 0x0a, 0xb1};
  EXPECT_EQ(BytesToHex(bytes, bytes + 2), "00ff");
  EXPECT_EQ(BytesToHex(bytes, bytes + 4), "00ff0ab1");
  EXPECT_EQ(BytesToHex(bytes, bytes), "");
}

// '/' and ':' are the neighbours of '0' and '9', and 0xb0 is '0' with the top bit set.
TEST(FindFirstNonDigitTest, StopsAtTheFirstByteOutsideTheDigits) {
  const std::string texts[] = {"123a", "999", "", "/1", "12\xb0", "0123456789:"};
  const size_t expected[] = {3, 3, 0, 0, 2, 10};
  for (size_t i = 0; i < 6; ++i) {
    const char* begin = texts[i].data();
    const char* end = begin + texts[i].size();
    EXPECT_EQ(FindFirstNonDigit(begin, end) - begin, static_cast<ptrdiff_t>(expected[i])) << i;
  }
}

}  // namespace
}  // namespace text
}  // namespace tova
