// The element and e-mail items through the web data extractor.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/web_analysis/extractor_builder.h"
#include "web_analysis/html/input_info.h"
#include "web_analysis/web_data_extractor.h"
#include "web_analysis/web_data_getters.h"

namespace web_analysis {
namespace {

using List = std::vector<std::string>;
using web_testing::MakeExtractor;

// The address is pasted in unescaped, so it must not contain a double quote, which would end the
// attribute early.
std::string Favicon(const std::string& href) { return "<link rel=\"icon\" href=\"" + href + "\">"; }

// Every candidate adds one entry in page order, with an empty string where no host is found, so
// positions in the list match the links. The port is dropped ("cdn.example:8443" gives
// "cdn.example"), a leading "URL:" is skipped, and the bare name "favicon.ico" is itself read as a
// host.
TEST(ElementItemsTest, FaviconHostsKeepOneEntryPerCandidate) {
  const std::string head = "<html><head>" + Favicon("/x.ico") + Favicon("//x.ico") +
                           Favicon("https://cdn.example:8443/f.ico") + Favicon("mailto:a@b.ico") +
                           Favicon("favicon.ico") + Favicon("http://:x@a.ico") +
                           Favicon("URL:https://u.example/f.png") +
                           Favicon("https://last.example/f.ico") + "</head></html>";
  const auto page = MakeExtractor("https://h.example/", head, "text/html");
  EXPECT_EQ(GetWebDataItem<List>(*page, WebDataItem::Favicons),
            (List{"", "", "cdn.example", "", "favicon.ico", "", "u.example", "last.example"}));
}

// One page holds one element of each kind, which also pins the type each item is stored as: asking
// for another type would throw.
TEST(ElementItemsTest, DocumentItems) {
  const auto page =
      MakeExtractor("https://h.example/",
                    "<html lang=\"fr\"><head><title>T</title><link href=\"s.css\"></head>"
                    "<body><input value=\"v\"><img src=\"i.png\"><!--c--></body></html>",
                    "text/html");
  EXPECT_EQ(GetWebDataItem<List>(*page, WebDataItem::HeaderTitles), List{"T"});
  EXPECT_EQ(GetWebDataItem<List>(*page, WebDataItem::HeadLinks), List{"s.css"});
  EXPECT_EQ(GetWebDataItem<List>(*page, WebDataItem::ImageSources), List{"i.png"});
  EXPECT_EQ(GetWebDataItem<List>(*page, WebDataItem::Comments), List{"c"});
  EXPECT_EQ(GetWebDataItem<std::string>(*page, WebDataItem::PageLanguage), "fr");
  EXPECT_EQ(GetWebDataItem<std::vector<html::InputInfo>>(*page, WebDataItem::Inputs).size(), 1u);
}

TEST(ElementItemsTest, NoLanguageLeavesItem18WithoutValue) {
  const auto page = MakeExtractor("https://h/", "<html><title>t</title></html>", "text/html");
  // A page without a language is no error for the pointer getter. The value getter below turns the
  // same state into an exception carrying the key's number.
  EXPECT_EQ(GetWebDataItemPtr<std::string>(*page, WebDataItem::PageLanguage), nullptr);
  try {
    GetWebDataItem<std::string>(*page, WebDataItem::PageLanguage);
    // Reached only if the getter returns; without it a missing exception would let the test pass.
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Missing value for key: 18");
  }
}

TEST(ElementItemsTest, OtherContentTypesFailOnTheDocument) {
  const auto page =
      MakeExtractor("https://h/?to=a@b.example", "<html></html>", "application/javascript");
  for (WebDataItem key : {WebDataItem::HeaderTitles, WebDataItem::Inputs, WebDataItem::HeadLinks,
                          WebDataItem::Favicons, WebDataItem::ImageSources,
                          WebDataItem::PageLanguage, WebDataItem::Comments}) {
    try {
      // List is not the stored type of every key here, but that does not matter: the exception
      // comes before any cast. All seven keys give the same text naming item 4, so the failure
      // comes from a common item they depend on, not from their own computation.
      GetWebDataItemPtr<List>(*page, key);
      ADD_FAILURE() << static_cast<int>(key);
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "Can't get WebDataItem(4). Content type is not HTML");
    }
  }
  // The e-mail items do not need an HTML page.
  EXPECT_TRUE(GetWebDataItem<bool>(*page, WebDataItem::UrlHasEmail));
  // The address is found in the query of the page's URL, so the content type plays no part.
  EXPECT_EQ(GetWebDataItem<std::set<std::string>>(*page, WebDataItem::UrlEmails),
            std::set<std::string>{"a@b.example"});
}

// Finding no address is a result, not a missing value: both getters would throw if nothing had
// been stored.
TEST(ElementItemsTest, UrlWithoutEmailsStoresFalseAndAnEmptySet) {
  const auto page = MakeExtractor("https://h/?q=1");
  EXPECT_FALSE(GetWebDataItem<bool>(*page, WebDataItem::UrlHasEmail));
  EXPECT_TRUE(GetWebDataItem<std::set<std::string>>(*page, WebDataItem::UrlEmails).empty());
}

}  // namespace
}  // namespace web_analysis
