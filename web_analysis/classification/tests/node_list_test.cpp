// The node list a document's depth check makes while it parses, taken by the first
// CollectNodes of the document, against the walk CollectNodes makes of the same tree.
#include "web_analysis/classification/node_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "gumbo_query/document.h"
#include "web_analysis/classification/tests/test_support.h"

namespace web_analysis {
namespace classification {
namespace {

using GumboQuery::CDocument;
using GumboQuery::CNode;
using testing_support::Repeat;

std::vector<std::pair<GumboNode*, uint32_t>> Entries(const std::vector<CNode>& list) {
  std::vector<std::pair<GumboNode*, uint32_t>> entries;
  for (const CNode& node : list) entries.emplace_back(node.RawNode(), node.UserValue());
  return entries;
}

// Takes the list the parse made, then walks: the two agree.
void ExpectMadeListIsTheWalk(const CDocument& document, const std::string& what) {
  std::vector<CNode> made = document.TakeNodeList();
  ASSERT_FALSE(made.empty()) << what;
  std::vector<CNode> walked;
  CollectNodes(document.Root(), true, walked);
  EXPECT_EQ(Entries(made), Entries(walked)) << what;
}

void ExpectMadeListIsTheWalk(const std::string& html) {
  CDocument document;
  document.Parse(html);
  ExpectMadeListIsTheWalk(document, html);
}

TEST(NodeListTest, MadeListIsTheWalkOnHostileShapes) {
  std::string attributes;
  for (int i = 0; i < 300; ++i)
    attributes += " a" + std::to_string(i) + "=\"" + Repeat("v", 50) + "\"";
  const std::vector<std::string> pages = {
      "",
      "<html> <head> </head> <body> </body> </html>",
      "<!-- a --><html><!-- b --><body>x<!-- c --></body></html><!-- d -->",
      Repeat("<div>", 1000) + "x" + Repeat("</div>", 1000),  // blanked past the cap
      Repeat("<b><i>", 300) + "x" + Repeat("<p>y", 50),      // misnested, reopened
      Repeat("<table><tr><td>", 100) + "x",
      "<table><tr><td>a</td></tr>x<b>y</b><tr><td>z</table>",  // moved and inserted nodes
      "<template><p>in</p><template>x</template></template><p>out</p><template></template>",
      "<svg><![CDATA[x]]><foreignObject><p>y</p></foreignObject></svg><math><mi>z</mi></math>",
      std::string("<p>a\0b</p>\0<i>c", 15),
      "\xff\xfe<p>\xc3(</p><b>\xed\xa0\x80</b>",
      "<script>if (a<b) x('</p>')</script><style>p{}</style><textarea><b></textarea>"
      "<title>t<i></title><select><option>o<p>q</select><plaintext><p>x",
      "<p" + attributes + ">x</p>",
      "<div class='x",
      "<frameset><frame></frameset>",
  };
  for (const std::string& page : pages) ExpectMadeListIsTheWalk(page);
  std::mt19937 random(7);
  for (int i = 0; i < 300; ++i) ExpectMadeListIsTheWalk(testing_support::RandomPage(random));
}

TEST(NodeListTest, MadeListIsTheWalkOnRealPages) {
  int pages = 0;
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator it("/usr/share/doc", error), end;
       it != end && pages < 40; it.increment(error)) {
    if (error || !it->is_regular_file(error) || it->path().extension() != ".html") continue;
    std::ifstream in(it->path(), std::ios::binary);
    ExpectMadeListIsTheWalk(
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    ++pages;
  }
}

// The first CollectNodes of a document takes its list (appending it to what the list holds);
// later ones walk, as do those of a root handle.
TEST(NodeListTest, FirstCollectTakesTheList) {
  CDocument document;
  document.Parse("<table><td>a<b>b</b></table>");
  std::vector<CNode> written;
  CollectNodes(document.Root(), false, written);
  EXPECT_EQ(written.size(), 5u);  // table, td, b and the texts: the rest was inserted
  std::vector<CNode> walked;
  CollectNodes(document.Root(), true, walked);
  std::vector<CNode> first{document.Root()};
  CollectNodes(document, first);
  EXPECT_TRUE(document.TakeNodeList().empty());
  std::vector<CNode> second{document.Root()};
  CollectNodes(document, second);
  ASSERT_EQ(first.size(), 11u);
  EXPECT_EQ(Entries(first), Entries(second));
  EXPECT_EQ(Entries(std::vector<CNode>(first.begin() + 1, first.end())), Entries(walked));
}

// A list goes with its tree: replaced by a new parse, dropped by a reset, carried by moves.
TEST(NodeListTest, ListLivesWithItsTree) {
  CDocument document;
  document.Parse("<p>a</p>");
  document.Parse("<p>b<i>c</i></p>");
  ExpectMadeListIsTheWalk(document, "parsed again");

  document.Parse("<p>d</p>");
  document.Reset();
  EXPECT_TRUE(document.TakeNodeList().empty());

  CDocument moved;
  {
    CDocument source;
    source.Parse("<div><p>e</p></div>");
    moved = std::move(source);
    EXPECT_TRUE(source.TakeNodeList().empty());
  }
  ExpectMadeListIsTheWalk(moved, "moved");
  moved.Parse("<p>f</p>");
  {
    CDocument built(std::move(moved));
    EXPECT_TRUE(moved.TakeNodeList().empty());
    moved.Parse("<p>g</p>");
    moved = std::move(built);  // the tree of "<p>g</p>" and its list go
  }
  ExpectMadeListIsTheWalk(moved, "moved twice");
  std::vector<CNode> list;
  CollectNodes(moved, list);
  EXPECT_EQ(list.size(), 5u);  // html, head, body, p and its text, walked: the list was taken
}

}  // namespace
}  // namespace classification
}  // namespace web_analysis
