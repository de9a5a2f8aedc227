/*
 * Checks the equality of parsed pages, where a placeholder GUID on the right side stands for any
 * value on the left. NodeListsEqual compares two flat node lists, DocumentsEqual and SubtreesEqual
 * start from a document or a node, and ContainsNodes looks for a pattern somewhere inside a page.
 * The order of arguments matters: the right side, or the pattern, is the one whose placeholders
 * count.
 */
#include "tools/template_generator/node_equality.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/placeholder_guid.h"
#include "testing/web_analysis/error_of.h"
#include "tools/template_generator/html.h"

namespace web_analysis {
namespace classification {
namespace {

using GumboQuery::CNode;
using web_testing::ErrorOf;

const std::string kGuid(PlaceholderGuid());

// The nodes of a page from its first node with the tag on.
std::vector<CNode> From(const Html& page, const std::string& tag) {
  for (size_t i = 0; i < page.nodes.size(); ++i) {
    if (page.nodes[i].Tag() == tag) return {page.nodes.begin() + i, page.nodes.end()};
  }
  ADD_FAILURE() << tag;
  return {};
}

struct EqualCase {
  std::string name;
  std::string left;
  std::string right;
  bool equal;
};

// A placeholder stands for a whole value or text. In text, blanks and line breaks around it are
// dropped first, so it still matches after blank lines; in an attribute a single leading blank
// makes it an ordinary value. Attributes named wfd- and those of the html element are not
// compared.
TEST(NodeEqualityTest, RightPlaceholdersMatchAnyLeftValue) {
  const std::vector<EqualCase> cases = {
      {"same", "<p title=\"x\">a</p>", "<p title=\"x\">a</p>", true},
      {"placeholders on the right", "<p title=\"x\">a</p>",
       "<p title=\"" + kGuid + "\">" + kGuid + "</p>", true},
      {"placeholders on the left", "<p title=\"" + kGuid + "\">a</p>", "<p title=\"x\">a</p>",
       false},
      {"placeholder only part of the text", "<p>a</p>", "<p>" + kGuid + "a</p>", false},
      {"placeholder text after blank lines", "<p>a</p>", "<p>\n \r\n" + kGuid + " </p>", true},
      {"placeholder value after a blank", "<p title=\"x\">a</p>",
       "<p title=\" " + kGuid + "\">a</p>", false},
      {"other value", "<p title=\"x\">a</p>", "<p title=\"y\">a</p>", false},
      {"other text", "<p>a</p>", "<p>b</p>", false},
      {"normalised lines", "<p> a\n\tb </p>", "<p>a\nb</p>", true},
      {"missing attribute", "<p title=\"x\">a</p>", "<p>a</p>", false},
      {"other attribute", "<p title=\"x\">a</p>", "<p lang=\"x\">a</p>", false},
      {"no value on one side", "<p hidden>a</p>", "<p hidden=\"\">a</p>", false},
      {"wfd- attributes do not count", "<p wfd-id=\"1\">a</p>", "<p>a</p>", true},
      {"html attributes do not count", "<html lang=\"en\"><p>a</p></html>",
       "<html lang=\"de\" dir=\"rtl\"><p>a</p></html>", true},
      {"other tag", "<p>a</p>", "<div>a</div>", false},
      {"text against element", "<p>a</p>", "<p><b></b></p>", false},
      {"more nodes", "<p>a</p>", "<p>a</p><p>b</p>", false},
  };
  for (const EqualCase& c : cases) {
    const Html left(0, c.left);
    const Html right(1, c.right);
    EXPECT_EQ(NodeListsEqual(left.nodes, right.nodes), c.equal) << c.name;
    EXPECT_EQ(DocumentsEqual(*left.document, *right.document), c.equal) << c.name;
  }
}

TEST(NodeEqualityTest, ListsCompareByLevelSteps) {
  const Html shallow(0, "<div><p>a<b>c</b></p></div>");
  const Html deep(1, "<div><div><div><p>a<b>c</b></p></div></div></div>");
  const std::vector<CNode> left = From(shallow, "p");
  std::vector<CNode> right = From(deep, "p");
  // The p is at level 3 in one page and 5 in the other; only the steps between neighbouring nodes
  // count.
  ASSERT_NE(left[0].UserValue(), right[0].UserValue());
  EXPECT_TRUE(NodeListsEqual(left, right));
  EXPECT_TRUE(SubtreesEqual(left[0], right[0]));
  // One step changed: the b element one level deeper than its sibling text.
  right[2].SetUserValue(right[2].UserValue() + 1);
  EXPECT_FALSE(NodeListsEqual(left, right));
  EXPECT_TRUE(NodeListsEqual({}, {}));
  EXPECT_FALSE(NodeListsEqual(left, {}));
}

TEST(NodeEqualityTest, ContainsNodesLooksForARunOfThePattern) {
  const Html page(0, "<html><body><div><p>a</p><p title=\"t\">b</p></div></body></html>");
  struct Case {
    std::string pattern;
    bool contained;
  };
  const std::vector<Case> cases = {
      {"<p>a</p>", true},
      {"<p title=\"" + kGuid + "\">" + kGuid + "</p>", true},
      {"<p>a</p><p title=\"t\">b</p>", true},
      {"<p>c</p>", false},
      {"<p title=\"t\">b</p><p>a</p>", false},
      {"<div><p>a</p><p title=\"t\">b</p><p>c</p></div>", false},
  };
  // The pattern has to match consecutive nodes of the page: b before a fails, and so does a div
  // with one p too many.
  for (const Case& c : cases) {
    const Html pattern(1, c.pattern);
    EXPECT_EQ(ContainsNodes(*page.document, *pattern.document), c.contained) << c.pattern;
  }
  // An empty page has no nodes of its own to look for, and the call throws instead of reporting a
  // match.
  const Html empty(2, "");
  EXPECT_EQ(ErrorOf([&] { ContainsNodes(*page.document, *empty.document); }),
            "listSubnodes.empty()");
}

TEST(NodeEqualityTest, SmallTools) {
  const Html page(0, "<a href=\"x\" wfd-id=\"1\" hidden>t</a>");
  const std::vector<CNode> a = From(page, "a");
  // An attribute without a value appears with an empty string, and wfd- names are kept here.
  EXPECT_EQ(CollectAttributeValues(a[0]),
            (std::map<std::string, std::string>{{"hidden", ""}, {"href", "x"}, {"wfd-id", "1"}}));
  EXPECT_TRUE(CollectAttributeValues(a[1]).empty());
  EXPECT_EQ(CompareLevels(1, 2), '-');
  EXPECT_EQ(CompareLevels(2, 2), '=');
  EXPECT_EQ(CompareLevels(3, 2), '+');
}

}  // namespace
}  // namespace classification
}  // namespace web_analysis
