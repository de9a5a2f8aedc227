/*
 * Checks, from one table of inputs, how a media type header value is split into a lower-cased
 * essence and charset, where an empty string stands for an absent part.
 */
#include "web_analysis/media_type.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MediaTypeTest, EssenceAndCharset) {
  struct Case {
    std::string value;
    std::string essence;
    std::string charset;
  };
  // In the quoted "utf-\16" the backslash is dropped, giving utf-16, and the text after the
  // closing quote is ignored up to the next semicolon. A charset inside another parameter's quotes
  // does not count, so that row yields ucs-2.
  const Case cases[] = {
      {"", "", ""},
      {"text/html", "text/html", ""},
      {" \tText/HTML \r\n", "text/html", ""},
      {"text/html;charset=UTF-16", "text/html", "utf-16"},
      {"text/html ; Charset = utf-8", "text/html", ""},  // no blanks around '='
      {"text/html; CHARSET=\"UTF-16LE\"", "text/html", "utf-16le"},
      {"text/html; charset=\"utf-\\16\" trailing; x=y", "text/html", "utf-16"},
      {"text/html; charset=\" utf-16 \"", "text/html", "utf-16"},
      {"text/html; charset=\"utf-16", "text/html", "utf-16"},  // unclosed quote
      {"text/html; x=\"a;charset=utf-16\"; charset=ucs-2", "text/html", "ucs-2"},
      {"text/html; charset=utf-8; charset=utf-16", "text/html", "utf-8"},  // the first counts
      {"text/html; charset=; charset=utf-16", "text/html", "utf-16"},      // empty is none
      {"text/html; charset", "text/html", ""},
      {"text/html;;; charset=utf-16 ;", "text/html", "utf-16"},
      {";charset=utf-16", "", "utf-16"},
  };
  for (const Case& c : cases) {
    const web_analysis::MediaType type = web_analysis::ParseMediaType(c.value);
    EXPECT_EQ(type.essence, c.essence) << c.value;
    EXPECT_EQ(type.charset, c.charset) << c.value;
  }
}

}  // namespace
