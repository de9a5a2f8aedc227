/*
 * Runs the UTF converters, the byte order mark helpers and the UTF-8 sequence check over tables of
 * inputs with exact expected results. The tables fix not only that bad input becomes U+FFFD, but
 * also how many appear and where decoding resumes. The functions differ on noncharacters such as
 * U+FFFF, so a rule taken from one table must not be carried over to another function. The tests
 * share no state and can run in any order.
 */
#include "utils/utf.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "testing/web_analysis/utf16_bytes.h"

namespace {

TEST(UtfTest, Utf8ToUtf32) {
  struct Case {
    std::string text;
    std::u32string expected;
  };
  // A sequence that is complete in form but has a forbidden value gives one U+FFFD, while bytes
  // that open no sequence give one each, so F8 80 80 80 80 gives five. "A" is written \x41 after
  // another escape because a hex escape takes in every hex digit that follows. The NUL row passes
  // its length, since a plain literal would end at the NUL.
  const Case cases[] = {
      {"", U""},
      {"abc", U"abc"},
      {"\xC3\xA9", U"\u00E9"},
      {"\xE2\x82\xAC", U"\u20AC"},
      {"\xF0\x9F\x98\x80", U"\U0001F600"},
      {"\xF4\x8F\xBF\xBD", U"\U0010FFFD"},
      {"\xC0\x80", U"\uFFFD"},          // overlong
      {"\xE0\x9F\xBF", U"\uFFFD"},      // overlong
      {"\xF0\x8F\xBF\xBF", U"\uFFFD"},  // overlong
      {"\xED\xA0\x80", U"\uFFFD"},      // surrogate
      {"\xEF\xB7\x90", U"\uFFFD"},      // U+FDD0
      {"\xEF\xB7\xAF", U"\uFFFD"},      // U+FDEF
      {"\xEF\xB7\xB0", U"\uFDF0"},
      {"\xEF\xBF\xBE", U"\uFFFD"},      // U+FFFE
      {"\xF0\x9F\xBF\xBF", U"\uFFFD"},  // U+1FFFF
      {"\xF4\x90\x80\x80", U"\uFFFD"},  // above U+10FFFF
      {"\xF7\xBF\xBF\xBF", U"\uFFFD"},
      {"\x80", U"\uFFFD"},
      {"\xF8\x80\x80\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"x\xE2\x41y", U"x\uFFFDAy"},
      {"x\xE2\x82\x41y", U"x\uFFFDAy"},
      {"\xC3\xC3\xA9", U"\uFFFD\u00E9"},  // a lead byte read again as a lead byte
      {"ab\xE2\x82", U"ab\uFFFD"},        // cut off by the end
      {"ab\xF0", U"ab\uFFFD"},
      // A cut-off sequence whose next byte is no continuation byte keeps that byte.
      {"ab\xE2\x41", U"ab\uFFFDA"},
      {"\xF0\x41\x42", U"\uFFFDAB"},
      {"\xF0\x9F\x41", U"\uFFFDA"},
      {std::string("\0a", 2), std::u32string(U"\0a", 2)},
  };
  for (const Case& c : cases) EXPECT_EQ(utils::Utf8ToUtf32(c.text), c.expected);
}

TEST(UtfTest, Utf32ToUtf8) {
  struct Case {
    std::u32string text;
    std::string expected;
  };
  const Case cases[] = {
      {U"", ""},
      {U"a\u00E9\u20AC", "a\xC3\xA9\xE2\x82\xAC"},
      {U"\U0001F600", "\xF0\x9F\x98\x80"},
      {U"\U0001FFFE", "\xF0\x9F\xBF\xBE"},
      {std::u32string(1, 0xD800), "\xEF\xBF\xBD"},
      {std::u32string(1, 0xDFFF), "\xEF\xBF\xBD"},
      {U"\uFFFE", "\xEF\xBF\xBD"},
      {U"\uFFFF", "\xEF\xBF\xBD"},
      {U"\uFDD0", "\xEF\xBF\xBD"},
      {U"\uFDF0", "\xEF\xB7\xB0"},
      {std::u32string(1, 0x110000), "\xEF\xBF\xBD"},
      {std::u32string(1, 0xFFFFFFFF), "\xEF\xBF\xBD"},
      {std::u32string(1, 0x7FF), "\xDF\xBF"},
      {std::u32string(1, 0x800), "\xE0\xA0\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(utils::Utf32ToUtf8(c.text), c.expected);
}

TEST(UtfTest, ValidTextRoundTrips) {
  // Holds sequences of one to four bytes. U+FDF0 is the first character after the noncharacters
  // U+FDD0 to U+FDEF, so a range one too long would break the round trip.
  const std::string text = "Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xB7\xB0 plain";
  EXPECT_EQ(utils::Utf32ToUtf8(utils::Utf8ToUtf32(text)), text);
}

TEST(UtfTest, Utf16JoinsOnlyHighThenLowSurrogate) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::u16string input;
    std::string expected;
  };
  // DBFF DFFF is the highest pair and gives U+10FFFF, a noncharacter that this conversion keeps.
  const Case cases[] = {
      {u"", ""},
      {u"AB", "AB"},
      {u"\u0422\u0435\u0441\u0442", "\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82"},
      {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
      {{0xDBFF, 0xDFFF}, "\xF4\x8F\xBF\xBF"},
      {{0x41, 0xD800}, "A" + r},                             // high surrogate last
      {{0xD800, 0x41}, r + "A"},                             // the next unit is read normally
      {{0xDC00, 0xD83D, 0xDE00}, r + "\xF0\x9F\x98\x80"},    // low surrogate first
      {{0xD800, 0xD83D, 0xDE00}, r + "\xF0\x9F\x98\x80"},    // high then a pair
      {{0xFFFF, 0x0000}, std::string("\xEF\xBF\xBF\0", 4)},  // noncharacters are kept
      {{0x00FF, 0xFF00}, "\xC3\xBF\xEF\xBC\x80"},            // both bytes of a unit count
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // Starts with text in place to show that the function appends and does not overwrite.
    std::string appended = "x";
    utils::AppendUtf16AsUtf8(c.input, appended);
    EXPECT_EQ(appended, "x" + c.expected) << "case " << i;
    // The expected text is the same for both orders, since only the layout of the input bytes
    // changes.
    for (utils::ByteOrder order : {utils::ByteOrder::kLittleEndian, utils::ByteOrder::kBigEndian}) {
      const std::string bytes = web_testing::Utf16Bytes(c.input, order);
      EXPECT_EQ(utils::Utf16ToUtf8(bytes, order), c.expected) << "case " << i;
      // An odd last byte is one more U+FFFD.
      EXPECT_EQ(utils::Utf16ToUtf8(bytes + "A", order), c.expected + r) << "case " << i;
    }
  }
}

TEST(UtfTest, ByteOrderMark) {
  const std::string bom = "\xEF\xBB\xBF";
  EXPECT_EQ(utils::Utf8Bom, bom);
  struct Case {
    std::string text;
    std::string stripped;
  };
  // Only one leading mark is removed, and a partial mark or one further on stays. The literal
  // before "a" is split because "a" is a hex digit and would otherwise join the \xBB escape.
  const Case cases[] = {
      {bom + bom + "a", bom + "a"},
      {"\xEF\xBB", "\xEF\xBB"},
      {"\xEF\xBB"
       "a",
       "\xEF\xBB"
       "a"},
      {bom, ""},
      {"", ""},
      {"a" + bom, "a" + bom},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utils::StripUtf8Bom(c.text), c.stripped);
    std::string in_place = c.text;
    utils::StripUtf8BomInPlace(in_place);
    EXPECT_EQ(in_place, c.stripped);
  }
  // Adding does not look for a mark that is already there, so the text ends up with two.
  EXPECT_EQ(utils::AddUtf8Bom(bom + "a"), bom + bom + "a");
  std::string text = "x";
  utils::AddUtf8BomInPlace(text);
  EXPECT_EQ(text, bom + "x");
}

TEST(Utf8Test, WellFormedLengthOfTheFirstSequence) {
  struct Case {
    std::string text;
    size_t length;  // 0: ill-formed
    size_t bad;     // its maximal ill-formed part
  };
  const Case cases[] = {
      {"a\xC3", 1, 1},
      {"\xC3\xA9x", 2, 1},
      {"\xE0\xA0\x80", 3, 1},
      {"\xF0\x90\x80\x80", 4, 1},
      {"\xF4\x8F\xBF\xBF", 4, 1},
      {"\x80", 0, 1},              // a continuation byte first
      {"\xC0\xAF", 0, 1},          // an overlong lead
      {"\xE0\x9F\x80", 0, 1},      // an overlong three-byte form
      {"\xED\xA0\x80", 0, 1},      // a surrogate
      {"\xF4\x90\x80\x80", 0, 1},  // above U+10FFFF
      {"\xF5\x80\x80\x80", 0, 1},
      {"\xE2\x82", 0, 2},       // cut by the end of the text
      {"\xF0\x90\x80x", 0, 3},  // a bad last continuation byte
  };
  for (const Case& c : cases) {
    // No failing row expects 0, so a call that leaves this unset is noticed.
    size_t bad = 0;
    EXPECT_EQ(utils::WellFormedUtf8Length(c.text, bad), c.length) << c.text;
    // For well-formed rows the third column is only a filler and is not compared.
    if (c.length == 0) {
      EXPECT_EQ(bad, c.bad) << c.text;
    }
  }
}

}  // namespace
