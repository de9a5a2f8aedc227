/*
 * Checks hex encoding through its vector, string, pointer and caller-buffer forms, and decoding
 * into bytes, strings and a raw buffer. Besides the results, the tests fix the error texts and
 * what a failed decode leaves in the output.
 */
#include "utils/hex.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Gives "no error" when decoding succeeds, so bad text that is accepted shows up as a mismatch in
// the table test.
std::string DecodeError(const std::string& text) {
  try {
    utils::FromHexToBytes(text);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "no error";
}

TEST(HexTest, EncodesLowerCaseOverEveryForm) {
  const Bytes bytes = {0x00, 0xAB, 0xFF};
  EXPECT_EQ(utils::ToHex(bytes), "00abff");
  EXPECT_EQ(utils::ToHex(bytes.data(), bytes.size()), "00abff");
  EXPECT_EQ(utils::ToHex(std::string("\x00\xab\xff", 3)), "00abff");
  EXPECT_EQ(utils::ToHex(Bytes{}), "");
  EXPECT_EQ(utils::ToHex(nullptr, 0), "");
  // 16 bytes and more go through the vector path, the rest byte by byte.
  std::string digits;
  // Eight bytes a turn make 40, which is two blocks of 16 and a rest of 8.
  for (int i = 0; i < 5; ++i) digits += "\x01\x23\x45\x67\x89\xab\xcd\xef";
  std::string expected;
  for (int i = 0; i < 5; ++i) expected += "0123456789abcdef";
  EXPECT_EQ(utils::ToHex(digits), expected);
  // Two digits for each of the three bytes, with no room for a terminating NUL.
  char out[6];
  utils::ToHexInto("\xfe\x0a\x90", 3, out);
  EXPECT_EQ(std::string(out, sizeof out), "fe0a90");
}

TEST(HexTest, DecodesEitherCaseAndRoundTripsEveryByte) {
  EXPECT_EQ(utils::FromHexToBytes("00abFF"), (Bytes{0x00, 0xAB, 0xFF}));
  EXPECT_EQ(utils::FromHexToString("00abFF"), std::string("\x00\xab\xff", 3));
  EXPECT_EQ(utils::FromHexToBytes(""), Bytes{});
  EXPECT_EQ(utils::FromHexToString(""), "");
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  EXPECT_EQ(utils::FromHexToString(utils::ToHex(all)), all);
}

TEST(HexTest, RejectsBadText) {
  struct Case {
    std::string text;
    const char* error;
  };
  // The number in a digit error is the character's code as an unsigned byte: 'g' gives 103 and
  // "\xff" gives 255, not -1. A "0x" prefix is not skipped, so its 'x' is the bad digit.
  const Case cases[] = {
      {"A", "Odd length: 1"},
      {"0g", "Invalid hex digit: 103"},
      {"g0", "Invalid hex digit: 103"},
      {"abc", "Odd length: 3"},  // odd length wins over the digits
      {"zzz", "Odd length: 3"},
      {"0x12", "Invalid hex digit: 120"},
      {std::string("\x00\x00", 2), "Invalid hex digit: 0"},
      {"\xff"
       "0",
       "Invalid hex digit: 255"},
      {" 0", "Invalid hex digit: 32"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeError(c.text), c.error) << c.text;
}

TEST(HexTest, OddLengthWritesNothingAndBadDigitKeepsEarlierBytes) {
  // The sevens mark bytes not yet written. In "ab0z12" the first pair stores 0xAB, the 'z' ends
  // the decoding, and the third byte is still 7.
  uint8_t out[3] = {7, 7, 7};
  EXPECT_THROW(utils::FromHex("abcde", out), std::runtime_error);
  EXPECT_EQ(out[0], 7);
  EXPECT_THROW(utils::FromHex("ab0z12", out), std::runtime_error);
  EXPECT_EQ(out[0], 0xAB);
  EXPECT_EQ(out[2], 7);
}

}  // namespace
