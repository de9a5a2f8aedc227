/*
 * Checks what an Html record keeps for a page: its id, its full text, the SHA-256 of that text in
 * hex, the parsed document and the flat node list. Text and hash cover every byte given, while the
 * nodes come from a parse that ends at the first NUL.
 */
#include "tools/template_generator/html.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/sha256.h"
#include "web_analysis/classification/node_keys.h"
#include "web_analysis/node_records.h"

namespace web_analysis {
namespace classification {
namespace {

TEST(HtmlTest, HashCoversTheWholeTextWhileTheParserStopsAtNul) {
  const Html empty(0, "");
  EXPECT_EQ(empty.hash, Sha256EmptyHex());
  EXPECT_EQ(JoinNodeKeys(empty.nodes),
            "0:NODE_ELEMENT:html|1:NODE_ELEMENT:head|1:NODE_ELEMENT:body");

  // The explicit length 3 keeps the NUL and the b, which a plain string literal would lose.
  const std::string withNul("a\0b", 3);
  const Html cut(7, withNul);
  EXPECT_EQ(cut.id, 7u);
  EXPECT_EQ(cut.text, withNul);
  EXPECT_EQ(cut.hash, Sha256Hex(withNul));
  EXPECT_NE(cut.hash, Sha256Hex("a"));
  EXPECT_EQ(JoinNodeKeys(cut.nodes), JoinNodeKeys(Html(0, "a").nodes));
  EXPECT_EQ(cut.nodes.back().Text(), "a");
}

TEST(HtmlTest, NodesPointIntoTheRecordsDocument) {
  const Html page(1, "<title>T</title><p class=x>body</p>");
  EXPECT_EQ(page.hash, Sha256Hex(page.text));
  EXPECT_EQ(JoinNodeKeys(page.nodes),
            "0:NODE_ELEMENT:html|1:NODE_ELEMENT:head|2:NODE_ELEMENT:title|3:NODE_TEXT:|"
            "1:NODE_ELEMENT:body|2:NODE_ELEMENT:p|3:NODE_TEXT:");
  ASSERT_NE(page.document, nullptr);
  EXPECT_EQ(page.document->Source(), page.text);
  EXPECT_EQ(page.nodes.back().Text(), "body");
}

}  // namespace
}  // namespace classification
}  // namespace web_analysis
