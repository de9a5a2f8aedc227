/*
 * Pins the mapping from item names to page contents, both as values and as sizes. Tables run each
 * name alone against a filled page marked HTML and the same page marked Unknown, which shows which
 * names depend on the content type. Later tests cover order, repeated names, absent parts and
 * errors. The name checks are also called without a page, since they need only the list.
 */
#include "engine/logical_ast/input_items.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/logical_ast/tests/test_pages.h"
#include "testing/web_analysis/error_of.h"
#include "web_analysis/web_data_extractor.h"
#include "web_analysis/web_data_getters.h"

namespace logical_ast {
namespace {

using testing::CertificateChain;
using testing::FilledPage;
using testing::kCertificateHashHex;
using testing::kUrl;
using testing::Texts;
using testing::TextsOf;
using web_analysis::ContentType;
using web_analysis::WebDataItem;
using web_testing::ErrorOf;

// One row of expectations for a name. An empty list means the name is accepted but yields no item
// on that page, which differs from the error an unsupported name raises.
struct NameCase {
  const char* name;
  Texts html;    // on the filled HTML page
  Texts others;  // on the same page marked Unknown
};

TEST(InputItemsTest, ValueNamesGiveThePagePartsTexts) {
  const NameCase cases[] = {
      {"url", {kUrl}, {kUrl}},
      {"html", {"<p>body</p>"}, {}},
      {"html_normalized_hash", {"feed"}, {}},
      {"header_titles", {"first title", "second"}, {}},
      {"comments", {" note "}, {}},
      {"sashimi_full_hash", {"f00d"}, {}},
      {"sashimi_lite_hash", {"beef"}, {}},
      {"javascript", {}, {}},
      {"certificate_hash", {kCertificateHashHex}, {kCertificateHashHex}},
      {"leaf_certificate_hash", {kCertificateHashHex}, {kCertificateHashHex}},
      {"leaf_certificate_issuer_cn", {"Issuer CA"}, {"Issuer CA"}},
      {"leaf_certificate_subject_cn", {"www.shop.example"}, {"www.shop.example"}},
      {"leaf_certificate_subject_o", {"Shop Ltd"}, {"Shop Ltd"}},
      {"leaf_certificate_domains",
       {"a.example", "b.example", "www.shop.example"},
       {"a.example", "b.example", "www.shop.example"}},
  };
  // Names are tried one at a time on newly built pages, so an item can only come from the name
  // under test. URL and certificate names answer on both pages, while the HTML parts vanish once
  // the type is Unknown.
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TextsOf(MakeInputItemsFromNames({c.name}, FilledPage(ContentType::HTML).Build())),
              c.html);
    EXPECT_EQ(TextsOf(MakeInputItemsFromNames({c.name}, FilledPage(ContentType::Unknown).Build())),
              c.others);
  }
}

TEST(InputItemsTest, CountNamesGiveSizesInDecimal) {
  const NameCase cases[] = {
      {"url", {"11"}, {"11"}},
      {"html", {"11"}, {}},
      {"header_titles", {"2"}, {}},
      {"comments", {"1"}, {}},
      {"javascript", {}, {}},
      {"leaf_certificate_issuer_cn", {"9"}, {"9"}},
      {"leaf_certificate_subject_cn", {"16"}, {"16"}},
      {"leaf_certificate_subject_o", {"8"}, {"8"}},
      {"leaf_certificate_domains", {"3"}, {"3"}},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(
        TextsOf(MakeInputItemsCountFromNames({c.name}, FilledPage(ContentType::HTML).Build())),
        c.html);
    EXPECT_EQ(
        TextsOf(MakeInputItemsCountFromNames({c.name}, FilledPage(ContentType::Unknown).Build())),
        c.others);
  }
}

TEST(InputItemsTest, JavaScriptNamesNeedAScriptPage) {
  auto page = FilledPage(ContentType::JavaScript).Build();
  // Names that do not fit the page type are skipped without an error, so four names give two
  // items, still in the order asked for.
  EXPECT_EQ(TextsOf(MakeInputItemsFromNames({"javascript", "html", "comments", "url"}, page)),
            (Texts{"var x;", kUrl}));
  // "var x;" has six characters, and header_titles adds nothing on a script page.
  EXPECT_EQ(TextsOf(MakeInputItemsCountFromNames({"javascript", "header_titles"}, page)),
            Texts{"6"});
}

TEST(InputItemsTest, ItemsKeepNameOrderAndPointIntoThePage) {
  auto page = FilledPage(ContentType::HTML).Build();
  // A repeated name is expanded again, not merged, so the five items are two titles, the URL and
  // the two titles once more.
  const InputItems items = MakeInputItemsFromNames({"header_titles", "url", "header_titles"}, page);
  EXPECT_EQ(TextsOf(items), (Texts{"first title", "second", kUrl, "first title", "second"}));
  const auto& titles = web_analysis::GetWebDataItem<Texts>(*page, WebDataItem::HeaderTitles);
  // Equal data pointers prove that an item refers to the page's own string; comparing texts would
  // also pass for a copy. Index 3 is the first title of the second expansion, which refers to the
  // same string.
  EXPECT_EQ(items[0]->GetValue().data(), titles[0].data());
  EXPECT_EQ(items[3]->GetValue().data(), titles[0].data());

  EXPECT_EQ(TextsOf(MakeInputItemsCountFromNames({"url", "header_titles", "url"}, page)),
            (Texts{"11", "2", "11"}));
  EXPECT_TRUE(MakeInputItemsFromNames({}, page).empty());
  // With no names the page is not needed, so a null one is accepted.
  EXPECT_TRUE(MakeInputItemsFromNames({}, nullptr).empty());
}

TEST(InputItemsTest, MissingPartsGiveNothingButEmptyListsCountZero) {
  // Parsed for real: no certificate, no comments.
  auto page = web_testing::MakeExtractor(
      kUrl, "<html><head><title>T</title></head><body><p>x</p></body></html>", "text/html");
  const Texts certificateNames = {"certificate_hash", "leaf_certificate_issuer_cn",
                                  "leaf_certificate_subject_cn", "leaf_certificate_subject_o",
                                  "leaf_certificate_domains"};
  EXPECT_TRUE(MakeInputItemsFromNames(certificateNames, page).empty());
  // Certificate parts that are absent give no count, even for the domain list.
  EXPECT_TRUE(
      MakeInputItemsCountFromNames({"leaf_certificate_issuer_cn", "leaf_certificate_domains"}, page)
          .empty());
  EXPECT_TRUE(MakeInputItemsFromNames({"comments"}, page).empty());
  // The comment list exists on a parsed HTML page but is empty, so it counts as "0", while asking
  // for its values gives nothing.
  EXPECT_EQ(TextsOf(MakeInputItemsCountFromNames({"comments", "header_titles"}, page)),
            (Texts{"0", "1"}));
}

TEST(InputItemsTest, LargeCountsAreUnpaddedDecimal) {
  // The URL length needs seven digits, enough to reveal grouping or an exponent in the formatting.
  // The empty HTML text is present, so it gives "0" and is not skipped.
  auto page = web_testing::ExtractorBuilder()
                  .Url(std::string(1234567, 'u'))
                  .Item(WebDataItem::ContentType, ContentType::HTML)
                  .Item(WebDataItem::HtmlText, std::string())
                  .Build();
  EXPECT_EQ(TextsOf(MakeInputItemsCountFromNames({"url", "html"}, page)), (Texts{"1234567", "0"}));
}

TEST(InputItemsTest, UnknownNamesAndItemErrorsFail) {
  auto page = FilledPage(ContentType::HTML).Build();
  // Names are matched with case, and one bad name fails the whole call even though "url" before it
  // is fine.
  EXPECT_EQ(ErrorOf([&] {
              MakeInputItemsFromNames({"url", "URL"}, page);
            }),
            "Input item name is not supported: URL");
  // The hash names here are valid for values but have no count form. A tag filter is refused too,
  // because these functions know plain names only.
  for (const char* name : {"html_normalized_hash", "sashimi_full_hash", "sashimi_lite_hash",
                           "certificate_hash", "leaf_certificate_hash", "tags(a)"}) {
    EXPECT_EQ(ErrorOf([&] { MakeInputItemsCountFromNames({name}, page); }),
              std::string("Input item name is not supported: ") + name);
  }
  EXPECT_EQ(ErrorOf([] {
              CheckInputItemNames({"url", "html", "Url"});
            }),
            "Input item name is not supported: Url");
  EXPECT_EQ(ErrorOf([] {
              CheckInputItemCountNames({"url", "certificate_hash"});
            }),
            "Input item name is not supported: certificate_hash");
  // The same list that the count check has just refused passes the value check, so the two sets of
  // names must stay separate.
  EXPECT_EQ(ErrorOf([] { CheckInputItemNames({"url", "certificate_hash"}); }), "no error");

  // A part of the wrong type is the getter's error, passed on.
  auto bad = FilledPage(ContentType::HTML).Item(WebDataItem::HeaderTitles, 5).Build();
  // Setting the titles again replaces the filled list with the number 5, so reading them as a list
  // of texts fails. Only the front of the message is compared.
  EXPECT_EQ(ErrorOf([&] {
              MakeInputItemsFromNames({"header_titles"}, bad);
            }).rfind("Bad cast for key: 9", 0),
            0u);
}

}  // namespace
}  // namespace logical_ast
