#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "engine/logical_ast/tag_filter.h"
#include "testing/web_analysis/error_of.h"
#include "testing/web_analysis/extractor_builder.h"
#include "web_analysis/web_data_extractor.h"

namespace {

using web_analysis::WebDataItem;

// Three inputs, four links, a div with a type attribute; the body is inserted by the parser.
const char kPage[] =
    "<html><head><title>t</title></head>\n"
    "<form>\n"
    "<input type=\"password\" name=\"p\" onfocus=\"x\">\n"
    "<input type=\"Password\" id=\"i2\">\n"
    "<input name=\"q\" value=\"v\">\n"
    "</form>\n"
    "<a href=\"/1\" onclick=\"go()\">one</a>\n"
    "<a href=\"/2\" data-x=\"1\" ondrag=\"y\">two</a>\n"
    "<a href=\"/3\">three</a>\n"
    "<a onmouseover=\"a\" onclick=\"b\">four</a>\n"
    "<div type='password' class=\"x\"></div>\n"
    "</html>";

int64_t Count(const std::string& filterText, const char* header = "text/html") {
  auto page = web_testing::MakeExtractor("http://example.com/", kPage, header);
  return page->CountHtmlTags(ParseTagFilter(filterText));
}

TEST(CountHtmlTagsTest, CountsMatchingElements) {
  struct Case {
    const char* filter;
    int64_t expected;
  };
  const Case cases[] = {
      {"tags(input)", 3},
      {"tags(form input, div)", 4},
      {"tags(input).attribute(type)avalue(password)", 1},  // 'Password' is another value
      {"tags(input).attribute(type)", 2},
      {"tags(input).attribute_regex(^TYPE$)", 0},  // names are lower-cased by the parser
      {"tags(input).attribute(type)avalue_regex((?i)^password$)", 2},
      {"tags_regex(^<input)", 3},
      {"tags_regex(.*type=.password.*)", 2},  // the first input and the div
      {"tags_regex(type=.password)", 0},      // anchored at the "<"
      {"tags(a).attribute_regex(^on)", 3},
      {"tags(a).attribute(href).attribute_regex(^on)", 2},  // different attributes of one link
      {"tags(input).attribute(name)avalue(p).attribute(onfocus)", 1},
      {"tags(a).attribute_regex(^on)avalue(b)", 0},  // only the first matching name is judged
      {"tags(a).attribute_regex(^on)avalue(a)", 1},
      {"tags(input).attribute()avalue(x)", 3},                  // a nil name: the term is ignored
      {"tags(input).attribute()avalue(x).attribute(type)", 2},  // and the others still count
      {"tags_regex(^$)", 1},  // the inserted body has no start tag
      {"tags(section)", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Count(c.filter), c.expected) << c.filter;
}

TEST(CountHtmlTagsTest, OtherPagesAndNilTags) {
  EXPECT_EQ(Count("tags(input)", "application/javascript"), -1);
  auto unknown = web_testing::MakeExtractor("http://example.com/", "plain words", "text/plain");
  EXPECT_EQ(unknown->CountHtmlTags(ParseTagFilter("tags(input)")), -1);
  EXPECT_EQ(unknown->CountHtmlTags(ParseTagFilter("url")), -1);

  auto page = web_testing::MakeExtractor("http://example.com/", kPage, "text/html");
  EXPECT_EQ(page->CountHtmlTags(ParseTagFilter("tags()")), 0);
  EXPECT_EQ(page->CountHtmlTags(TagFilter()), 0);
  EXPECT_FALSE(page->HasValue(WebDataItem::Document));  // not parsed for a nil tag
}

TEST(CountHtmlTagsTest, ErrorsOfTheItemsReadPassThrough) {
  auto page = web_testing::ExtractorBuilder()
                  .Url("http://example.com/")
                  .Body("<html><body><input></body></html>")
                  .FailingItem(WebDataItem::Document, "HTML parsing failed (OOM)")
                  .Build();
  const TagFilter filter = ParseTagFilter("tags(input)");
  EXPECT_EQ(web_testing::ErrorOf([&] { page->CountHtmlTags(filter); }),
            "HTML parsing failed (OOM)");
  EXPECT_EQ(web_testing::ErrorOf([&] { page->CountHtmlTags(filter); }), "Missing value for key: 4");
  auto noType = web_testing::ExtractorBuilder().EmptyItem(WebDataItem::ContentType).Build();
  EXPECT_EQ(web_testing::ErrorOf([&] { noType->CountHtmlTags(filter); }),
            "Missing value for key: 35");
}

TEST(CountHtmlTagsTest, InvalidBytesInTagsAndValuesDoNotFail) {
  const std::string body =
      "<html><body><input type=\"\xff\xfe\" \xc3(=1><a href=\"\x80\" onx=\"\xc0\">";
  auto page = web_testing::MakeExtractor("http://example.com/", body, "");
  EXPECT_EQ(page->CountHtmlTags(ParseTagFilter("tags_regex(^<input)")), 1);
  // The parser hands out a bad byte of a value as U+FFFD.
  EXPECT_EQ(page->CountHtmlTags(ParseTagFilter("tags(a).attribute_regex(^on)avalue_regex(.)")), 1);
  EXPECT_EQ(page->CountHtmlTags(ParseTagFilter("tags(input).attribute_regex(type)")), 1);
}

}  // namespace
