// The structure items of a page: normalised-HTML hash, node keys and nodes, Sashimi texts and
// their digests, as the web data extractor computes and keeps them.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/sha256.h"
#include "gumbo_query/document.h"
#include "testing/web_analysis/extractor_builder.h"
#include "utils/hex.h"
#include "web_analysis/classification/node_keys.h"
#include "web_analysis/classification/tests/test_support.h"
#include "web_analysis/normalized_html_hash.h"
#include "web_analysis/sashimi.h"
#include "web_analysis/web_data_extractor.h"
#include "web_analysis/web_data_getters.h"

namespace web_analysis {
namespace {

using GumboQuery::CDocument;
using GumboQuery::CNode;
using testing_support::ErrorOf;
using web_testing::MakeExtractor;
using Digest = std::array<uint8_t, 32>;

std::string Hex(const Digest& digest) { return ::utils::ToHex(digest.data(), digest.size()); }

const char kPage[] =
    "<html lang=en>\n<head><title>T</title></head>\n<body class=b><!--c--><p id=x>hi</p></body>"
    "</html>";

TEST(StructureItemsTest, ItemsOfAnHtmlPage) {
  auto page = MakeExtractor("http://example.com/", kPage, "text/html");
  const auto& document = GetWebDataItem<CDocument>(*page, WebDataItem::Document);

  const Digest& hash = GetWebDataItem<Digest>(*page, WebDataItem::HtmlNormalizedHash);
  EXPECT_EQ(hash, CalcNormalizedHtmlHash(kPage));
  EXPECT_EQ(GetWebDataItem<std::string>(*page, WebDataItem::HtmlNormalizedHashHex), Hex(hash));

  const std::string& keys = GetWebDataItem<std::string>(*page, WebDataItem::NodeKeysText);
  EXPECT_EQ(keys,
            "0:NODE_ELEMENT:html|1:NODE_ELEMENT:head|2:NODE_ELEMENT:title|3:NODE_TEXT:|"
            "1:NODE_ELEMENT:body|2:NODE_ELEMENT:p|3:NODE_TEXT:");
  // The node list points into the page's own document and spells the same keys.
  const auto& nodes = GetWebDataItem<std::vector<CNode>>(*page, WebDataItem::Nodes);
  ASSERT_FALSE(nodes.empty());
  EXPECT_EQ(nodes[0].RawNode(), document.Root().RawNode());
  EXPECT_EQ(classification::JoinNodeKeys(nodes), keys);

  auto [lite, full] = MakeSashimi(document);
  EXPECT_EQ(GetWebDataItem<std::string>(*page, WebDataItem::SashimiFull),
            "doc|html:lang|head|title|/title|/head|body:class|comment|/comment|p:id|/p|/body|"
            "/html|/doc");
  EXPECT_EQ(GetWebDataItem<std::string>(*page, WebDataItem::SashimiFull), full);
  EXPECT_EQ(GetWebDataItem<std::string>(*page, WebDataItem::SashimiLite), lite);
  EXPECT_EQ(GetWebDataItem<Digest>(*page, WebDataItem::SashimiFullHash), Sha256::Digest(full));
  EXPECT_EQ(GetWebDataItem<Digest>(*page, WebDataItem::SashimiLiteHash), Sha256::Digest(lite));
  EXPECT_EQ(GetWebDataItem<std::string>(*page, WebDataItem::SashimiFullHashHex),
            Hex(Sha256::Digest(full)));
  EXPECT_EQ(GetWebDataItem<std::string>(*page, WebDataItem::SashimiLiteHashHex),
            Hex(Sha256::Digest(lite)));
}

// The hash takes the node keys from item NodeKeysText when a reader asked for it first, as
// the templates matcher does, and joins them itself otherwise: the same digest either way.
TEST(StructureItemsTest, TheHashIsTheSameWhicheverItemComesFirst) {
  auto keysFirst = MakeExtractor("http://example.com/", kPage, "text/html");
  ASSERT_NE(GetWebDataItemPtr<std::string>(*keysFirst, WebDataItem::NodeKeysText), nullptr);
  auto hashFirst = MakeExtractor("http://example.com/", kPage, "text/html");
  EXPECT_EQ(GetWebDataItem<Digest>(*keysFirst, WebDataItem::HtmlNormalizedHash),
            CalcNormalizedHtmlHash(kPage));
  EXPECT_EQ(GetWebDataItem<Digest>(*hashFirst, WebDataItem::HtmlNormalizedHash),
            CalcNormalizedHtmlHash(kPage));
  EXPECT_FALSE(hashFirst->HasValue(WebDataItem::NodeKeysText));
}

TEST(StructureItemsTest, OneRunStoresAllFourSashimiDigests) {
  auto page = MakeExtractor("http://example.com/", kPage, "text/html");
  const std::string* liteHex =
      GetWebDataItemPtr<std::string>(*page, WebDataItem::SashimiLiteHashHex);
  ASSERT_NE(liteHex, nullptr);
  for (WebDataItem key :
       {WebDataItem::SashimiFull, WebDataItem::SashimiLite, WebDataItem::SashimiFullHash,
        WebDataItem::SashimiFullHashHex, WebDataItem::SashimiLiteHash}) {
    EXPECT_TRUE(page->HasValue(key)) << static_cast<int>(key);
  }
  // Asking again runs nothing: every value stays where it is.
  const boost::any* full = page->GetValue(WebDataItem::SashimiFullHash);
  EXPECT_EQ(page->GetValue(WebDataItem::SashimiFullHashHex),
            page->GetValue(WebDataItem::SashimiFullHashHex));
  EXPECT_EQ(page->GetValue(WebDataItem::SashimiFullHash), full);
  EXPECT_EQ(GetWebDataItemPtr<std::string>(*page, WebDataItem::SashimiLiteHashHex), liteHex);
}

TEST(StructureItemsTest, PagesOtherThanHtmlHaveNoStructureItems) {
  auto page = MakeExtractor("http://example.com/a.js", "var a = '<p>';", "text/javascript");
  struct Expected {
    WebDataItem key;
    const char* error;
  };
  const std::vector<Expected> cases = {
      {WebDataItem::HtmlNormalizedHash, "Can't get WebDataItem(3). Content type is not HTML"},
      {WebDataItem::HtmlNormalizedHashHex, "Can't get WebDataItem(7). Content type is not HTML"},
      {WebDataItem::NodeKeysText, "Can't get WebDataItem(4). Content type is not HTML"},
      {WebDataItem::Nodes, "Can't get WebDataItem(4). Content type is not HTML"},
      {WebDataItem::SashimiFull, "Can't get WebDataItem(4). Content type is not HTML"},
      {WebDataItem::SashimiLite, "Can't get WebDataItem(4). Content type is not HTML"},
      {WebDataItem::SashimiFullHashHex, "Can't get WebDataItem(20). Content type is not HTML"},
      {WebDataItem::SashimiLiteHashHex, "Can't get WebDataItem(20). Content type is not HTML"},
      {WebDataItem::SashimiFullHash, "Can't get WebDataItem(20). Content type is not HTML"},
      {WebDataItem::SashimiLiteHash, "Can't get WebDataItem(20). Content type is not HTML"},
  };
  for (const Expected& c : cases) {
    EXPECT_EQ(ErrorOf([&] { page->GetValue(c.key); }), c.error) << static_cast<int>(c.key);
  }
  EXPECT_FALSE(page->HasValue(WebDataItem::Document));
}

// The hash reads no more of the text than the document does: bytes past the size limit do not
// change it.
TEST(StructureItemsTest, NormalizedHashStopsAtTheDocumentSizeLimit) {
  const std::string head = "<html><body><p>";
  std::string capped = head + std::string(WebDataExtractor::kMaxHtmlSize - head.size(), 'a');
  ASSERT_EQ(capped.size(), WebDataExtractor::kMaxHtmlSize);
  auto whole = MakeExtractor("http://example.com/", capped, "text/html");
  auto longer = MakeExtractor("http://example.com/", capped + "</p><i>tail</i>", "text/html");
  EXPECT_EQ(GetWebDataItem<Digest>(*longer, WebDataItem::HtmlNormalizedHash),
            GetWebDataItem<Digest>(*whole, WebDataItem::HtmlNormalizedHash));
  EXPECT_NE(GetWebDataItem<Digest>(*longer, WebDataItem::HtmlNormalizedHash),
            CalcNormalizedHtmlHash(capped + "</p><i>tail</i>"));
  // A NUL byte past the cut is not seen either.
  auto nulAfterCut =
      MakeExtractor("http://example.com/",
                    capped + "</p><i>tail</i>" + std::string(1, '\0') + "<b>x</b>", "text/html");
  EXPECT_EQ(GetWebDataItem<Digest>(*nulAfterCut, WebDataItem::HtmlNormalizedHash),
            GetWebDataItem<Digest>(*whole, WebDataItem::HtmlNormalizedHash));
}

// Without a NUL byte the hash and item Document parse the same bytes, and the page is parsed
// once; with one the hash parses its own text up to the NUL. A parse that fails (past its
// budget) fails the hash with the parser's error, and the document's own first reader still
// meets it; a document that failed before leaves the hash to its own parse.
TEST(StructureItemsTest, NormalizedHashSharesTheDocumentOfTheSameBytes) {
  auto page = MakeExtractor("http://example.com/", kPage, "text/html");
  EXPECT_EQ(GetWebDataItem<Digest>(*page, WebDataItem::HtmlNormalizedHash),
            CalcNormalizedHtmlHash(kPage));
  EXPECT_TRUE(page->HasValue(WebDataItem::Document));
  EXPECT_TRUE(page->HasValue(WebDataItem::Nodes));

  const std::string withNul = std::string(kPage) + std::string("\0<p>after</p>", 13);
  auto cut = MakeExtractor("http://example.com/", withNul, "text/html");
  EXPECT_EQ(GetWebDataItem<Digest>(*cut, WebDataItem::HtmlNormalizedHash),
            CalcNormalizedHtmlHash(kPage));
  EXPECT_FALSE(cut->HasValue(WebDataItem::Document));

  // Nesting past the cap fails neither: the page is flattened.
  std::string deep = "<html><body>";
  for (uint64_t i = 0; i <= CDocument::kMaxNestingDepth; ++i) deep += "<div>";
  auto flattened = MakeExtractor("http://example.com/", deep, "text/html");
  EXPECT_EQ(GetWebDataItem<Digest>(*flattened, WebDataItem::HtmlNormalizedHash),
            CalcNormalizedHtmlHash(deep));
  EXPECT_TRUE(flattened->HasValue(WebDataItem::Document));

  const std::string error = "HTML parsing failed (OOM)";
  auto failing = [&] {
    return web_testing::ExtractorBuilder()
        .Url("http://example.com/")
        .Body(kPage)
        .ContentTypeValue("text/html")
        .FailingItem(WebDataItem::Document, error)
        .Build();
  };
  auto refused = failing();
  EXPECT_EQ(ErrorOf([&] { refused->GetValue(WebDataItem::HtmlNormalizedHash); }), error);
  EXPECT_EQ(ErrorOf([&] { refused->GetValue(WebDataItem::Nodes); }), error);
  EXPECT_EQ(ErrorOf([&] { refused->GetValue(WebDataItem::Document); }), "");
  EXPECT_FALSE(refused->HasValue(WebDataItem::Document));
  auto documentFirst = failing();
  EXPECT_EQ(ErrorOf([&] { documentFirst->GetValue(WebDataItem::Document); }), error);
  EXPECT_EQ(GetWebDataItem<Digest>(*documentFirst, WebDataItem::HtmlNormalizedHash),
            CalcNormalizedHtmlHash(kPage));
}

}  // namespace
}  // namespace web_analysis
