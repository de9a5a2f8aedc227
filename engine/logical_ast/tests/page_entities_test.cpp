/*
 * Tests the functions that read named parts of a page: pieces of its URL, its HTML text, and lists
 * such as titles, favicon hosts and input texts. Pages are assembled item by item, so that an
 * absent value, an empty list and a wrong page type can be told apart. URL parts are also read
 * through a session that remembers a split, and must match a split made without one. The lookups
 * by name lead to the same getters.
 */
#include "engine/logical_ast/page_entities.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/data_providers/session_resources.h"
#include "testing/web_analysis/error_of.h"
#include "testing/web_analysis/extractor_builder.h"
#include "web_analysis/content_type.h"
#include "web_analysis/html/input_info.h"
#include "web_analysis/web_data_item.h"

namespace logical_ast {
namespace entities {
namespace {

using web_analysis::ContentType;
using web_analysis::WebDataItem;
using web_analysis::html::InputInfo;
using web_testing::ExtractorBuilder;
using List = std::vector<std::string>;

PagePtr HtmlPage(std::string url = "https://h.example/") {
  return ExtractorBuilder()
      .Url(std::move(url))
      .Item(WebDataItem::ContentType, ContentType::HTML)
      .Build();
}

// Joins host, path and query with bars so that empty parts remain visible: a URL with no parts at
// all reads "||".
std::string Parts(PagePtr page) {
  return *GetUrlHost(page, nullptr) + "|" + *GetUrlPath(page, nullptr) + "|" +
         *GetUrlQuery(page, nullptr);
}

TEST(PageEntitiesTest, UrlEntities) {
  struct Case {
    const char* url;
    const char* parts;  // host|path|query
  };
  const Case cases[] = {
      {"https://h.example:8443/a/b?x=1#f", "h.example|a/b|x=1"},
      {"URL:https://h/p", "h|p|"},
      {"url:https://h/p", "h|p|"},
      {"uRl:https://h/p?q", "h|p|q"},
      {"URL:", "||"},
      {"URL", "URL||"},
      {"", "||"},
      {"mailto:a@b", "|a@b|"},
  };
  for (const Case& c : cases) {
    const PagePtr page = HtmlPage(c.url);
    EXPECT_EQ(Parts(page), c.parts) << c.url;
    // The whole URL comes back as written, including a "URL:" prefix that the split ignores.
    EXPECT_EQ(GetUrl(page, nullptr), c.url);
    // The expected host is the text before the first bar, and GetPageHost must agree with
    // GetUrlHost on it.
    EXPECT_EQ(GetPageHost(page), std::string(c.parts).substr(0, std::string(c.parts).find('|')));
  }
  // A scheme with nothing after it is an error, whereas an empty URL just has empty parts.
  EXPECT_THROW(GetUrlHost(HtmlPage("https://"), nullptr), std::logic_error);
}

// The split a session keeps answers only for its own URL text: pages taking turns, each part
// read several times, give what a fresh split gives, errors included.
TEST(PageEntitiesTest, UrlPartsReadThroughTheSessionMemoAgreeWithAFreshSplit) {
  const char* const urls[] = {
      "https://a.example/x?1",
      "https://b.example/y?2",  // the same length as the one before
      "URL:https://a.example/x?1",
      "https://a.example/x?1#f",
      "https://",  // malformed: every read fails alike
      "",
      "https://a.example:8080/x?1",
      "mailto:a@b",
  };
  const struct {
    const char* name;
    Text (*get)(PagePtr, const phishing::ISessionResources*);
  } parts[] = {{"host", GetUrlHost}, {"path", GetUrlPath}, {"query", GetUrlQuery}};
  // One session serves the whole test, so a split kept for one URL is still there when the next
  // URL is read. Making a new session per read would leave the memo untested.
  const phishing::SessionResources session;
  // Reading each URL twice in a row asks again for a split just made, moving to the next URL must
  // replace it, and later rounds return to URLs seen before. That makes 3 x 8 x 2 x 3 = 144
  // comparisons.
  for (int round = 0; round < 3; ++round) {
    for (const char* url : urls) {
      for (int read = 0; read < 2; ++read) {
        for (const auto& part : parts) {
          std::string fresh;
          // If the read throws, the text stays empty and the message is kept, so the memo has to
          // repeat failures as well as results.
          const std::string freshError = web_testing::ErrorOf([&] {
            fresh = *part.get(HtmlPage(url), nullptr);  // a new page: no text outlives its read
          });
          std::string kept;
          // This page is also new and gone after the read, so a kept split must not rely on the
          // page it was made from.
          const std::string keptError =
              web_testing::ErrorOf([&] { kept = *part.get(HtmlPage(url), &session); });
          EXPECT_EQ(kept, fresh) << url << " " << part.name;
          EXPECT_EQ(keptError, freshError) << url << " " << part.name;
        }
      }
    }
  }
}

TEST(PageEntitiesTest, APageWithoutUrlFails) {
  // The URL item is present but holds no value, which raises the getter's error and is not treated
  // as an empty URL.
  const PagePtr page = ExtractorBuilder().EmptyItem(WebDataItem::Url).Build();
  try {
    GetUrlHost(page, nullptr);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Missing value for key: 0");
  }
}

TEST(PageEntitiesTest, InputEntities) {
  const std::vector<InputInfo> inputs = {
      {std::string("v1"), std::nullopt},
      {std::nullopt, std::string("p2")},
      {std::string(""), std::string("p3")},
      {std::nullopt, std::nullopt},
  };
  const PagePtr page = ExtractorBuilder()
                           .Url("https://h/")
                           .Item(WebDataItem::ContentType, ContentType::HTML)
                           .Item(WebDataItem::Inputs, inputs)
                           .Build();
  // Within one input the value comes before the placeholder. Missing texts are skipped but an
  // empty one is kept, so the third input adds "" and "p3", and the fourth adds nothing.
  EXPECT_EQ(GetInputsAny(page, nullptr), (List{"v1", "p2", "", "p3"}));
  EXPECT_EQ(GetInputsValue(page, nullptr), (List{"v1", ""}));
  EXPECT_EQ(GetInputsPlaceholder(page, nullptr), (List{"p2", "p3"}));

  const PagePtr none = ExtractorBuilder()
                           .Url("https://h/")
                           .Item(WebDataItem::ContentType, ContentType::HTML)
                           .Item(WebDataItem::Inputs, std::vector<InputInfo>{})
                           .Build();
  // An empty list of inputs gives an empty list, which is a different answer from having no value.
  EXPECT_EQ(GetInputsAny(none, nullptr), List{});
  EXPECT_EQ(FindListEntity("HTML.BODY.INPUTS.ANY")(page, nullptr), (List{"v1", "p2", "", "p3"}));
}

TEST(PageEntitiesTest, HtmlEntitiesOnOtherPagesAreEmptyWhileUrlEntitiesWork) {
  const PagePtr page = web_testing::MakeExtractor("https://h.example/x", "<html><title>t</title>",
                                                  "application/javascript");
  EXPECT_FALSE(GetHtml(page, nullptr));
  for (const char* name : {"HTML.HEAD.TITLES", "HTML.HEAD.FAVICONS.HOST", "HTML.BODY.INPUTS.ANY",
                           "HTML.BODY.INPUTS.VALUE", "HTML.BODY.INPUTS.PLACEHOLDER"}) {
    // On a script page the getter is still found by name, but calling it gives no value, which is
    // not the same as an empty list.
    EXPECT_FALSE(FindListEntity(name)(page, nullptr)) << name;
  }
  EXPECT_FALSE(GetPageFaviconHosts(page));
  EXPECT_EQ(GetUrlHost(page, nullptr), "h.example");
  EXPECT_EQ(FindTextEntity("URL.PATH")(page, nullptr), "x");
}

TEST(PageEntitiesTest, HtmlEntitiesCopyTheirItems) {
  const PagePtr page = ExtractorBuilder()
                           .Url("https://h/")
                           .Item(WebDataItem::ContentType, ContentType::HTML)
                           .Item(WebDataItem::HtmlText, std::string("<p>x</p>"))
                           .Item(WebDataItem::HeaderTitles, List{"a", ""})
                           .Item(WebDataItem::Favicons, List{})
                           .EmptyItem(WebDataItem::Inputs)
                           .Build();
  EXPECT_EQ(GetHtml(page, nullptr), "<p>x</p>");
  // The empty second title is kept, so positions match those in the page.
  EXPECT_EQ(GetHeadTitles(page, nullptr), (List{"a", ""}));
  EXPECT_EQ(GetFaviconHosts(page, nullptr), List{});
  EXPECT_FALSE(GetInputsAny(page, nullptr));  // an item without value
}

TEST(PageEntitiesTest, LookupByName) {
  // Text and list names are separate sets: a name known to one lookup gives an empty result in the
  // other, as does an unknown name or one in the wrong case.
  for (const char* name : {"URL", "URL.HOST", "URL.PATH", "URL.QUERY", "HTML"}) {
    EXPECT_TRUE(FindTextEntity(name)) << name;
    EXPECT_FALSE(FindListEntity(name)) << name;
  }
  EXPECT_FALSE(FindTextEntity("url.host"));
  EXPECT_FALSE(FindListEntity("HTML.HEAD.TITLE"));
}

}  // namespace
}  // namespace entities
}  // namespace logical_ast
