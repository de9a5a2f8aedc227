/*
 * Checks the functions that turn certificate values into text: repair of doubtful UTF-8,
 * conversion of an element to UTF-8 or to a narrow string, and the raw and hex forms of its
 * content. Tables pair an encoding with the expected code and text, and a randomized test covers
 * byte and UTF-16 mixtures no table would list. A failed conversion has to leave the output as it
 * was, so the strings start with a marker text.
 */
#include "source/component/ssl/detail/asn1_value_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "source/component/ssl/tests/der_builder.h"
#include "source/component/ssl/tests/strict_utf8.h"
#include "tova/rtl/result_codes.h"
#include "utils/utf.h"

namespace ostrel {
namespace mardel {
namespace ssl {
namespace detail {
namespace {

using testing::ExactBytes;
using testing::der::Hex;

using testing::IsStrictUtf8;

// The function under test appends, so each call starts from a fresh string to get the result of
// one input alone.
std::string Sanitized(std::string_view bytes) {
  std::string out;
  AppendSanitizedUtf8(bytes, out);
  return out;
}

std::string FromUtf16(std::u16string_view units) {
  std::string out;
  utils::AppendUtf16AsUtf8(units, out);
  return out;
}

// U+FFFD, the replacement character, in UTF-8.
constexpr char kFffd[] = "\xEF\xBF\xBD";

// The lead byte alone decides how many bytes form a group, and a bad group becomes one U+FFFD
// however many bytes it took. In E9 't' E9 the lead claims three bytes, so the letter is lost with
// it; a byte that can't lead is replaced by itself.
TEST(AppendSanitizedUtf8Test, KeepsWellFormedTextAndReplacesEachBadGroupOnce) {
  const std::string r = kFffd;
  struct Case {
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"Caf\xE9", "Caf" + r},      // Latin-1 byte at the end
      {"\xE9t\xE9", r},            // the lead takes the next two bytes with it
      {"\xC3\x41", r},             // a taken byte that is not 10xxxxxx
      {"\x80\xBF", r + r},         // continuation bytes alone
      {"\xF8\xFF", r + r},         // no lead byte
      {"\xC0\x80x", r + "x"},      // over-long NUL
      {"\xE0\x80\xAF", r},         // over-long three-byte form
      {"\xF0\x8F\xBF\xBF", r},     // over-long four-byte form
      {"\xED\xA0\x80x", r + "x"},  // a surrogate
      {"\xF4\x90\x80\x80", r},     // above U+10FFFF
      {"\xF7\xBF\xBF\xBF", r},     // the largest four-byte lead
      {"\xE2\x82", r},             // cut short by the end
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(Sanitized(c.input), c.expected);
  }
}

TEST(ValueTextTest, OutputIsAlwaysValidUtf8) {
  // The fixed seed makes a failing round repeatable with the same standard library; the round
  // number is printed on failure.
  std::mt19937 random(20);
  std::uniform_int_distribution<int> length(0, 12);
  std::uniform_int_distribution<int> byte(0, 255);
  // Units biased towards the surrogate range.
  std::uniform_int_distribution<int> unit(0xD7F0, 0xE010);
  // Odd rounds draw units from just below to just above the surrogates, giving pairs, lone halves
  // and reversed halves. Even rounds draw multiples of 256 across the whole 16-bit range. Length 0
  // covers empty input.
  for (int round = 0; round < 20000; ++round) {
    std::string bytes;
    std::u16string units;
    for (int n = length(random); n > 0; --n) {
      bytes.push_back(static_cast<char>(byte(random)));
      units.push_back(static_cast<char16_t>(round % 2 ? unit(random) : byte(random) << 8));
    }
    ASSERT_TRUE(IsStrictUtf8(Sanitized(bytes))) << round;
    ASSERT_TRUE(IsStrictUtf8(FromUtf16(units))) << round;
  }
}

// Malformed input is treated by kind: a stray E9 in a TeletexString is replaced, but a malformed
// UTF8String fails with eInvalidArgument. Numbers, times and context-specific elements are refused
// as eNotSupported.
TEST(ConvertToStringTest, ConvertsTextKindsAndRefusesOthers) {
  struct Case {
    const char* encoding;
    result_code_t result;
    std::string text;
  };
  const Case cases[] = {
      {"0C 02 C3 A9", tova::sOk, "\xC3\xA9"},                        // UTF8String
      {"1E 04 04 22 04 35", tova::sOk, "\xD0\xA2\xD0\xB5"},          // BMPString
      {"14 04 43 61 66 E9", tova::sOk, std::string("Caf") + kFffd},  // TeletexString
      {"13 02 61 62", tova::sOk, "ab"},                              // PrintableString
      {"06 03 55 04 03", tova::sOk, "2.5.4.3"},                      // OBJECT IDENTIFIER
      {"02 01 05", tova::eNotSupported, "unchanged"},                // INTEGER
      {"17 0D 32 36 30 31 30 31 30 30 30 30 30 30 5A", tova::eNotSupported, "unchanged"},
      {"80 01 61", tova::eNotSupported, "unchanged"},     // context-specific
      {"0C 01 FF", tova::eInvalidArgument, "unchanged"},  // malformed UTF8String
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    const ExactBytes bytes(Hex(c.encoding));
    const SslAsn1Iterator iterator(bytes.begin(), bytes.end());
    // The marker shows two things: success replaces the earlier text rather than appending to it,
    // and failure leaves it alone.
    std::string text = "unchanged";
    EXPECT_EQ(ConvertToString(iterator, text), c.result);
    EXPECT_EQ(text, c.text);
  }
}

TEST(ValueToString8Test, AcceptsNarrowTextOnly) {
  struct Case {
    const char* encoding;
    result_code_t result;
    const char* text;
  };
  // A UTF8String decodes to a UTF-16 value, so even plain "ab" fails with eBadCast; eNotSupported
  // means that no value was decoded at all. In the first OID, 86 48 gives 6 * 128 + 72 = 840.
  const Case cases[] = {
      {"06 09 2A 86 48 86 F7 0D 01 09 01", tova::sOk, "1.2.840.113549.1.9.1"},
      {"13 02 61 62", tova::sOk, "ab"},
      {"0C 02 61 62", tova::eBadCast, "unchanged"},  // UTF-16 value
      {"02 01 01", tova::eBadCast, "unchanged"},
      {"A0 00", tova::eNotSupported, "unchanged"},
      {"06 05 8F FF FF FF 7F", tova::eNotSupported, "unchanged"},  // subidentifier too long
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    const ExactBytes bytes(Hex(c.encoding));
    const SslAsn1Iterator iterator(bytes.begin(), bytes.end());
    tova::string8_t text("unchanged");
    EXPECT_EQ(ValueToString8(iterator, text), c.result);
    EXPECT_EQ(text.view(), c.text);
  }
  const SslAsn1Iterator invalid(nullptr, nullptr);
  tova::string8_t text;
  EXPECT_EQ(ValueToString8(invalid, text), tova::eInvalidState);
}

// Content is copied without interpretation: the inner header 0C 03 and the zero byte come out as
// they stand.
TEST(ContentTextTest, RawAndHexContent) {
  const ExactBytes bytes(Hex("A0 05 0C 03 61 00 FF"));
  const SslAsn1Iterator iterator(bytes.begin(), bytes.end());
  std::string text;
  ASSERT_EQ(ContentToString(iterator, text), tova::sOk);
  // The literal is split because "\x03a" would be read as a single escape, and the explicit length
  // 5 keeps the text from ending at the zero byte.
  EXPECT_EQ(text, std::string("\x0C\x03"
                              "a\0\xFF",
                              5));
  ASSERT_EQ(ContentToHex(iterator, text), tova::sOk);
  EXPECT_EQ(text, "0c036100ff");

  const ExactBytes empty(Hex("04 00"));
  const SslAsn1Iterator emptyIterator(empty.begin(), empty.end());
  // Empty content is a success that clears the digits left from the call above, not a failure that
  // keeps them.
  ASSERT_EQ(ContentToHex(emptyIterator, text), tova::sOk);
  EXPECT_EQ(text, "");

  const SslAsn1Iterator invalid(nullptr, nullptr);
  text = "unchanged";
  EXPECT_EQ(ContentToString(invalid, text), tova::eInvalidState);
  EXPECT_EQ(ContentToHex(invalid, text), tova::eInvalidState);
  EXPECT_EQ(text, "unchanged");
}

}  // namespace
}  // namespace detail
}  // namespace ssl
}  // namespace mardel
}  // namespace ostrel
