/*
 * Checks how the bytes of a page become the UTF-8 text that later items read. One test feeds
 * bodies and Content-Type headers straight to DecodePageText; the other goes through an extractor,
 * where the text items must hold the decoded page while the body and its digest keep the received
 * bytes. Both tests turn UTF-16 code units into bytes of a chosen order and put a byte order mark
 * in front only where a case wants one.
 */
#include "web_analysis/page_encoding.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/sha256.h"
#include "gumbo_query/document.h"
#include "testing/web_analysis/extractor_builder.h"
#include "testing/web_analysis/utf16_bytes.h"
#include "web_analysis/web_data_getters.h"

namespace {

using web_analysis::ContentType;
using web_analysis::GetWebDataItem;
using web_analysis::WebDataItem;
using Body = std::shared_ptr<const std::string>;

// Takes code units instead of text so that a test can pass sequences that are not valid UTF-16,
// such as a lone surrogate. Callers prepend kLittleMark or kBigMark themselves.
std::string Utf16(const std::u16string& units, bool bigEndian) {
  return web_testing::Utf16Bytes(
      units, bigEndian ? utils::ByteOrder::kBigEndian : utils::ByteOrder::kLittleEndian);
}

const std::string kLittleMark = "\xFF\xFE";
const std::string kBigMark = "\xFE\xFF";
const std::string kUtf8Mark = "\xEF\xBB\xBF";
// The same page as kText, which must stay in step with it. U+00E9 is one unit here and the two
// bytes C3 A9 there; U+1F600 is a surrogate pair here and the four bytes F0 9F 98 80 there, so a
// decoder that converts units one by one fails.
const std::u16string kUnits = u"<p>caf\u00E9 \U0001F600</p>";
const std::string kText = "<p>caf\xC3\xA9 \xF0\x9F\x98\x80</p>";

TEST(PageEncodingTest, MarksThenTheHeaderCharsetDecide) {
  const std::string little = Utf16(kUnits, false);
  const std::string big = Utf16(kUnits, true);
  // U+FFFD in UTF-8, expected once for each unit or half unit that cannot be decoded.
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    const char* name;
    std::string body;
    std::string header;
    std::optional<std::string> expected;  // nullopt: the bytes stay
  };
  // An empty expected string differs from nullopt: a mark alone is decoded to no text, while an
  // unmarked empty body is left as it is. In the odd byte case one byte follows the mark, half a
  // unit, and gives one replacement. In the last case DC00 has no high surrogate before it and
  // D800 no low one after it, so each is replaced and the A between them survives.
  const Case cases[] = {
      {"plain bytes", kText, "text/html", std::nullopt},
      {"empty", "", "", std::nullopt},
      {"UTF-8 mark", kUtf8Mark + kText, "", kText},
      {"only the first UTF-8 mark", kUtf8Mark + kUtf8Mark + "a", "", kUtf8Mark + "a"},
      {"little-endian mark", kLittleMark + little, "", kText},
      {"big-endian mark", kBigMark + big, "text/html; charset=utf-8", kText},
      {"a mark alone", kLittleMark, "", ""},
      {"header utf-16 is little endian", little, "text/html; charset=UTF-16", kText},
      {"header utf-16le", little, "text/html;charset=\"utf-16le\"", kText},
      {"header utf-16be", big, "text/html; charset=utf-16BE", kText},
      {"header ucs-2", little, "text/html; charset=ucs-2", kText},
      {"header unicodefffe", big, "text/plain; charset=unicodeFFFE", kText},
      {"the mark beats the header", kLittleMark + little, "text/html; charset=utf-16be", kText},
      {"a UTF-8 mark beats the header", kUtf8Mark + "ab", "text/html; charset=utf-16", "ab"},
      {"header utf-8", little, "text/html; charset=utf-8", std::nullopt},
      {"header latin-1", kText, "text/html; charset=iso-8859-1", std::nullopt},
      {"charset only in another parameter", little, "text/html; x=utf-16", std::nullopt},
      {"odd last byte", kLittleMark + "a", "", r},
      {"unpaired surrogates", kLittleMark + Utf16({0xDC00, 'A', 0xD800}, false), "", r + "A" + r},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(web_analysis::DecodePageText(c.body, c.header), c.expected) << c.name;
  }
}

// What a browser shows of a UTF-16 page every text item reads; the body and its digest stay the
// bytes received.
TEST(PageEncodingTest, TextItemsReadTheDecodedPageAndTheBodyItemsTheBytes) {
  const std::string page = "<html><head><title>Caf\xC3\xA9</title></head><body>b</body></html>";
  const std::u16string units = u"<html><head><title>Caf\u00E9</title></head><body>b</body></html>";
  for (const bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big endian" : "little endian");
    const std::string body = (bigEndian ? kBigMark : kLittleMark) + Utf16(units, bigEndian);
    auto extractor = web_testing::MakeExtractor("http://example.com/", body, "");
    // The header is empty, so the type has to be found from the body, whose markup has a zero byte
    // beside each ASCII character.
    EXPECT_EQ(GetWebDataItem<ContentType>(*extractor, WebDataItem::ContentType), ContentType::HTML);
    EXPECT_EQ(GetWebDataItem<std::string>(*extractor, WebDataItem::HtmlText), page);
    EXPECT_EQ(GetWebDataItem<std::vector<std::string>>(*extractor, WebDataItem::HeaderTitles),
              std::vector<std::string>{"Caf\xC3\xA9"});
    EXPECT_EQ(*GetWebDataItem<Body>(*extractor, WebDataItem::JavaScript), page);
    EXPECT_EQ(*GetWebDataItem<Body>(*extractor, WebDataItem::Html), body);
    // The outer parentheses keep the comma in the array type from splitting the macro's arguments.
    EXPECT_EQ((GetWebDataItem<std::array<uint8_t, 32>>(*extractor, WebDataItem::HtmlHash)),
              Sha256::Digest(body));
  }
  // A script with a mark under the script header is read decoded as well.
  auto script = web_testing::MakeExtractor(
      "http://example.com/a.js", kLittleMark + Utf16(u"var x;", false), "application/javascript");
  EXPECT_EQ(GetWebDataItem<ContentType>(*script, WebDataItem::ContentType),
            ContentType::JavaScript);
  EXPECT_EQ(*GetWebDataItem<Body>(*script, WebDataItem::JavaScript), "var x;");
}

}  // namespace
