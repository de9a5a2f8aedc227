/*
 * Tests how a page's content type is found from its header and body, and the body check on its
 * own. Table rows go through a whole extractor, while the limit tests call IsHtmlContent directly
 * with texts sized to the byte. Two randomised tests then compare IsHtmlContent with
 * ReferenceIsHtml, a plain regex version of the same rules, so a change to those rules has to be
 * made in both places.
 */
#include "web_analysis/content_type.h"

#include <gtest/gtest.h>

#include <boost/regex.hpp>
#include <iterator>
#include <memory>
#include <random>
#include <string>

#include "testing/web_analysis/extractor_builder.h"
#include "web_analysis/web_data_getters.h"

namespace {

using web_analysis::ContentType;
using web_analysis::WebDataItem;

ContentType Detect(const std::string& header, const std::string& body) {
  auto page = web_testing::MakeExtractor("http://example.com/", body, header);
  return web_analysis::GetWebDataItem<ContentType>(*page, WebDataItem::ContentType);
}

TEST(ContentTypeTest, HeaderThenBodyDecide) {
  const std::string comment = "<!--" + std::string(5000, 'c') + "-->";
  // Lacks the final ">", so nothing folds and the "<html>" appended later lies far behind the
  // first 256 filtered bytes.
  const std::string unclosed = "<!--" + std::string(5000, 'c') + "--";
  struct Case {
    const char* name;
    std::string header;
    std::string body;
    ContentType expected;
  };
  // The rows follow the order of the decision. An exact script type wins even over an HTML body;
  // an HTML media type wins over the body, in any letter case and with parameters; otherwise the
  // markers in the body decide. For the window rows, 10234 filler bytes plus the 6 of "<html>" end
  // exactly at 10240. The last row passes its length, 3 + 7 = 10, because the NUL would otherwise
  // end the string.
  const Case cases[] = {
      {"script header wins", "application/javascript", "<html><body>x</body></html>",
       ContentType::JavaScript},
      {"plain script header", "text/javascript", "var x = 1;", ContentType::JavaScript},
      {"parameter: the body decides", "text/javascript; charset=utf-8", "var x = 1;",
       ContentType::Unknown},
      {"capital letter: the body decides", "Text/javascript", "<html>", ContentType::HTML},
      {"html header, plain text", "text/html", "just some words", ContentType::HTML},
      {"html header in capitals with parameters", " Text/HTML ; charset=utf-8", "words",
       ContentType::HTML},
      {"xhtml header", "application/XHTML+xml", "", ContentType::HTML},
      {"html header after the media type's end", "text/plain; x=text/html", "words",
       ContentType::Unknown},
      {"header naming another html-like type", "text/htmlx", "words", ContentType::Unknown},
      {"plain header, html body", "text/plain", "<html>", ContentType::HTML},
      {"html header, long comment before the first tag", "text/html",
       "<!--" + std::string(20000, 'c') + "--><html>", ContentType::HTML},
      {"doctype over blanks and lines", "", "<!DOCTYPE  \n\t \n  html>", ContentType::HTML},
      {"long comment folds", "", comment + "<html>", ContentType::HTML},
      {"unclosed comment", "", unclosed + "<html>", ContentType::Unknown},
      {"marker past the window", "", std::string(10240, 'x') + "<html>", ContentType::Unknown},
      // Form feeds survive the line normalisation and fold into one space.
      {"marker past a window of filler", "", std::string(10240, '\f') + "<html>",
       ContentType::Unknown},
      {"marker at the window's end", "", std::string(10234, '\f') + "<html>", ContentType::HTML},
      {"marker inside the window after filler", "", std::string(3000, ' ') + "\n<body>",
       ContentType::HTML},
      {"anchor after other attributes", "", "<a id=\"x\" href=\"/y\">", ContentType::HTML},
      {"slash before href", "", "<a x=\"/\" href=\"/y\">", ContentType::Unknown},
      {"image source", "", "<IMG alt=1 SRC = 'a.png'>", ContentType::HTML},
      {"tag prefix is no tag", "", "<header><tables>", ContentType::Unknown},
      {"empty", "", "", ContentType::Unknown},
      // (FF FE would be a UTF-16 byte-order mark.)
      {"invalid bytes and NULs", "", std::string("\xff\xfd\0<title>", 10), ContentType::HTML},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Detect(c.header, c.body), c.expected) << c.name;
  }
}

TEST(ContentTypeTest, MimeTypeIsExact) {
  for (const char* yes : {"text/javascript", "application/javascript"}) {
    EXPECT_TRUE(web_analysis::IsJavaScriptMimeType(yes, std::string(yes).size())) << yes;
  }
  // Blanks and capitals are not normalised, and the name one letter short guards against a
  // comparison by prefix.
  for (const char* no : {"", " text/javascript", "text/javascript ", "application/json",
                         "text/javascrip", "APPLICATION/JAVASCRIPT"}) {
    EXPECT_FALSE(web_analysis::IsJavaScriptMimeType(no, std::string(no).size())) << no;
  }
}

// The leading spaces fold into one, so the 256-byte cut plays no part and the raw window alone
// decides: 10234 + 6 = 10240 is inside.
TEST(ContentTypeTest, OnlyTheFirst10240BytesAreRead) {
  const std::string past = std::string(10240, ' ') + "<html>";
  EXPECT_FALSE(web_analysis::IsHtmlContent(past.data(), past.size()));
  const std::string inside = std::string(10234, ' ') + "<html>";
  EXPECT_TRUE(web_analysis::IsHtmlContent(inside.data(), inside.size()));
}

TEST(ContentTypeTest, FilteredTextIsCutTo256Bytes) {
  // Words stay: the whole marker must lie within the first 256 filtered bytes.
  const std::string fits = std::string(249, 'w') + "   <head>";
  // The three spaces fold into one: 249 + 1 + 6 = 256, so the closing ">" is the last byte kept.
  EXPECT_TRUE(web_analysis::IsHtmlContent(fits.data(), fits.size()));
  const std::string longer = std::string(250, 'w') + " <head>";
  // One word byte more makes 257, which cuts off the ">"; "<head" without a following ">", "/" or
  // blank is no marker.
  EXPECT_FALSE(web_analysis::IsHtmlContent(longer.data(), longer.size()));
  // Every white-space byte of the classic locale joins one run.
  std::string blanks;
  // Six different white-space bytes, 100 times over: 600 bytes that must fold into a single space,
  // giving 249 + 1 + 6 = 256 again.
  for (int i = 0; i < 100; ++i) blanks += "\v \t\n\f\r";
  const std::string folded = std::string(249, 'w') + blanks + "<head>";
  EXPECT_TRUE(web_analysis::IsHtmlContent(folded.data(), folded.size()));
}

// The detection as it was first written: fold the whole window with the filler pattern, then
// cut.
bool ReferenceIsHtml(const std::string& text) {
  // The lazy repeat ends a comment at the first "-->". Opening and closing marks may not share
  // bytes, so "<!-->" does not close itself.
  static const boost::regex filler("<!--[\\s\\S\\n]*?-->|\\s+");
  // A tag name needs a delimiter after it, which keeps "<header>" from matching "head". For links
  // and images, no "<", ">" or "/" may stand between the tag name and href or src.
  static const boost::regex marker(
      "<(?:!doctype\\s+html|head|title|html|body|meta|script|table)[/>\\s]"
      "|<a\\s[^<>/]*href\\s*=|<img\\s[^<>/]*src\\s*=",
      boost::regex::icase);
  std::string filtered;
  // The window is cut before folding and the 256 bytes after it. A comment that closes beyond the
  // window therefore stays unfolded.
  const std::string window = text.substr(0, 10240);
  boost::regex_replace(std::back_inserter(filtered), window.begin(), window.end(), filler, " ");
  return boost::regex_search(filtered.substr(0, 256), marker);
}

TEST(ContentTypeTest, AgreesWithFoldingTheWholeWindow) {
  const std::string pieces[] = {
      "<!--", "-->",       " ",    "\n\t", "word",   "<html>", "<a x=1 href=",       "<img ",
      "src=", "<!doctype", "html", "/",    "<title", "\xff",   std::string(300, ' ')};
  // The fixed seed gives the same texts on every run, so a failing round can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int count = random() % 120;
    // Several pieces are only parts of a marker or comment and need the right neighbour to
    // complete it; the 300 blanks lengthen the raw text but add at most one filtered byte.
    for (int i = 0; i < count; ++i) text += pieces[random() % std::size(pieces)];
    EXPECT_EQ(web_analysis::IsHtmlContent(text.data(), text.size()), ReferenceIsHtml(text)) << text;
  }
}

// Texts of comment marks cut short or run together, every white-space byte and markers, up to
// past the window's end, and texts of random bytes.
TEST(ContentTypeTest, AgreesWithFoldingOnRandomTexts) {
  const std::string pieces[] = {"<!--", "-->", "<!-->", "<!--->", "--->",   "-",
                                ">",    "!",   "<",     " ",      "\t",     "\v",
                                "\f",   "\r",  "\n",    "x",      "<html>", "<head "};
  std::mt19937 random(11);
  for (int round = 0; round < 600; ++round) {
    std::string text;
    if (round % 4 == 0) {
      text.resize(random() % 600);
      for (char& c : text) c = static_cast<char>(random());
      // The + 1 allows insertion at the very end and avoids a modulo by zero for an empty text.
      // Whether the marker falls before or behind the 256-byte cut varies with the position.
      text.insert(random() % (text.size() + 1), "<html>");
    } else {
      // One round in 30 builds a text of 10200 to 10299 bytes or a few more, around the window's
      // end at 10240; the others stay short. Such rounds are odd, so the branch for random bytes
      // never takes them.
      const size_t length = round % 30 == 1 ? 10200 + random() % 100 : random() % 400;
      while (text.size() < length) text += pieces[random() % std::size(pieces)];
    }
    EXPECT_EQ(web_analysis::IsHtmlContent(text.data(), text.size()), ReferenceIsHtml(text))
        << "round " << round;
  }
}

TEST(ContentTypeTest, Names) {
  EXPECT_STREQ(web_analysis::ContentTypeToString(ContentType::HTML), "HTML");
  EXPECT_STREQ(web_analysis::ContentTypeToString(ContentType::JavaScript), "JavaScript");
  EXPECT_STREQ(web_analysis::ContentTypeToString(ContentType::Unknown), "Unknown");
  // A number outside the named values must still give a string.
  EXPECT_STREQ(web_analysis::ContentTypeToString(static_cast<ContentType>(3)), "Unknown");
}

}  // namespace
