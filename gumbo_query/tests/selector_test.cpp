/*
 * Checks selectors built directly in code: how they share ownership, which nodes each kind
 * accepts, and how searches from one or several nodes order and join their results. Most tests
 * parse a small page, run a search and compare short descriptions of the found nodes in document
 * order. The last test instead computes the expected answer by asking Match on each node, and
 * holds the search against it.
 */
#include "gumbo_query/selector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "gumbo_query/document.h"
#include "gumbo_query/parser.h"
#include "gumbo_query/selection.h"
#include "gumbo_query/tests/test_support.h"

namespace GumboQuery {
namespace {

using testing_support::Binary;
using testing_support::Describe;
using testing_support::TagSelector;
using Strings = std::vector<std::string>;

// The pointer takes over the reference a new object starts with, so nothing has to be released by
// hand.
SelectorPtr Make(CSelector* selector) { return SelectorPtr(selector); }

// Counts destructions, to see what releasing a tree frees.
class CountedSelector : public CSelector {
 public:
  // The counter is written from the destructor, so it must outlive the object.
  explicit CountedSelector(int* destroyed) : destroyed_(destroyed) {}
  ~CountedSelector() override { ++*destroyed_; }
  // Overwrites the count directly, which lets the test reach a negative value that ordinary calls
  // would not leave behind.
  void SetCount(int32_t count) { reference_count_ = count; }

 private:
  int* destroyed_;
};

TEST(ObjectTest, ReleaseFreesTheTreeAndRejectsNegativeCounts) {
  int destroyed = 0;
  auto* shared = new CountedSelector(&destroyed);
  auto* alone = new CountedSelector(&destroyed);
  // The root adds a reference to each operand, so both now stand at 2.
  auto* root = new CBinarySelector(CBinarySelector::kUnion, shared, alone);
  // Gives up the test's own reference, leaving the root as the only holder of this operand.
  alone->Release();
  shared->Retain();  // a second holder
  shared->Release();
  // The count went from 2 to 3 with Retain and back to 2 with Release: one for the test and one
  // for the root.
  EXPECT_EQ(shared->ReferenceCount(), 2);
  root->Release();
  // Freeing the root releases both operands. The one held by nobody else is destroyed, while the
  // shared one drops to 1 and lives on.
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(shared->ReferenceCount(), 1);
  shared->SetCount(-3);
  try {
    shared->Release();
    FAIL();
  } catch (const std::runtime_error& e) {
    // The message gives the count as it was before the call, and the object is still there
    // afterwards.
    EXPECT_STREQ(e.what(), "something wrong, reference count is negative: -3");
  }
  // Restores a valid count so that the last release really destroys the object.
  shared->SetCount(1);
  shared->Release();
  EXPECT_EQ(destroyed, 2);
}

class MatchingTest : public ::testing::Test {
 protected:
  // Parses the page anew on each call. The result is text, not nodes, so it stays usable after the
  // next call has parsed another page.
  Strings Search(const std::string& html, const SelectorPtr& selector) {
    document_.Parse(html);
    return Describe(document_.Find(*selector));
  }
  CDocument document_;
};

// The any selector is not limited to elements: text, comments and whitespace come back in document
// order, and :not keeps them as well.
TEST_F(MatchingTest, AnyAndNotReturnEveryKindOfNode) {
  const std::string html = "<p>t<!--c--> <b></b></p>";
  EXPECT_EQ(Search(html, Make(new CSelector())),
            (Strings{"html", "head", "body", "p", "#text:t", "#comment", "#ws", "b"}));
  auto div = TagSelector("div");
  auto b = TagSelector("b");
  EXPECT_EQ(Search(html, Make(new CUnarySelector(CUnarySelector::kNot, b.get()))),
            (Strings{"html", "head", "body", "p", "#text:t", "#comment", "#ws"}));
}

TEST_F(MatchingTest, StructuralKinds) {
  // The first div holds a comment and a space and still counts as empty, while the second holds an
  // svg element and does not. In the second section the children stand as p1, p2, i, p3, p4 at
  // positions 1 to 5, which the formula rows depend on.
  const std::string html =
      "<div id=e1><!--c--> </div><div id=e2><svg><![CDATA[x]]></svg></div>"
      "<section><p id=only>a</p><span></span></section><section><p id=p1></p><p id=p2></p>"
      "<i></i><p id=p3></p><p id=p4></p></section>";
  struct Row {
    const char* name;
    SelectorPtr selector;
    // For a = -1 and b = 3 the positions are 3, 2 and 1. The i takes the third place, so p1 and p2
    // remain from that section, and the only p of the first section joins them. A row of the form
    // a = 1 and b = 2 takes everything from the second position on.
    Strings expected;
  } rows[] = {
      {"empty",
       Binary(CBinarySelector::kIntersection, TagSelector("div"),
              Make(new CSelector(CSelector::kEmpty))),
       {"div#e1"}},
      {"only of type",
       Binary(CBinarySelector::kIntersection, TagSelector("p"),
              Make(new CSelector(CSelector::kOnlyChild, true))),
       {"p#only"}},
      {"only child",
       Binary(CBinarySelector::kIntersection, TagSelector("p"),
              Make(new CSelector(CSelector::kOnlyChild, false))),
       {}},
      {"odd",
       Binary(CBinarySelector::kIntersection, TagSelector("p"),
              Make(new CSelector(2, 1, false, false))),
       {"p#only", "p#p1", "p#p4"}},  // the i counts as the third child
      {"first three",
       Binary(CBinarySelector::kIntersection, TagSelector("p"),
              Make(new CSelector(-1, 3, false, false))),
       {"p#only", "p#p1", "p#p2"}},
      {"last",
       Binary(CBinarySelector::kIntersection, TagSelector("p"),
              Make(new CSelector(0, 1, true, false))),
       {"p#p4"}},
      {"second of type", Make(new CSelector(0, 2, false, true)), {"div#e2", "section", "p#p2"}},
      {"a=1 b=2",
       Binary(CBinarySelector::kIntersection, TagSelector("p"),
              Make(new CSelector(1, 2, false, false))),
       {"p#p2", "p#p3", "p#p4"}},
      {"extreme formula", Make(new CSelector(-2147483647 - 1, -1, false, false)), {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Search(html, row.selector), row.expected);
  }
}

TEST_F(MatchingTest, Combinators) {
  // Text and a comment stand between the first h1 and its p, and a space stands between the second
  // h1 and its p. The adjacent join finds only the first of these, while the general one finds
  // both and also the p after the h2.
  const std::string html =
      "<div><span><p id=deep></p></span><p id=near></p></div>"
      "<h1></h1>x<!--c--><p id=adjacent></p><h1></h1> <p id=after-space></p><h2></h2><p id=far>"
      "</p>";
  // These three are shared by several rows; each selector built on them holds its own reference.
  auto h1 = TagSelector("h1");
  auto p = TagSelector("p");
  auto div = TagSelector("div");
  struct Row {
    const char* name;
    SelectorPtr selector;
    // Results follow the page and not the operands: the union lists p and h1 nodes mixed. With h1
    // on both sides of a general sibling join only the second h1 is found, since the first has no
    // earlier one.
    Strings expected;
  } rows[] = {
      {"child", Binary(CBinarySelector::kChild, div, p), {"p#near"}},
      {"descendant", Binary(CBinarySelector::kDescendant, div, p), {"p#deep", "p#near"}},
      {"adjacent", Make(new CBinarySelector(h1.get(), p.get(), true)), {"p#adjacent"}},
      {"general sibling",
       Make(new CBinarySelector(h1.get(), p.get(), false)),
       {"p#adjacent", "p#after-space", "p#far"}},
      {"sibling never the left one", Make(new CBinarySelector(h1.get(), h1.get(), false)), {"h1"}},
      {"has child",
       Binary(CBinarySelector::kIntersection, div,
              Make(new CUnarySelector(CUnarySelector::kHasChild, p.get()))),
       {"div"}},
      {"has descendant",
       Make(new CUnarySelector(CUnarySelector::kHasDescendant, p.get())),
       {"html", "body", "div", "span"}},
      {"union in document order",
       Binary(CBinarySelector::kUnion, p, h1),
       {"p#deep", "p#near", "h1", "p#adjacent", "h1", "p#after-space", "p#far"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Search(html, row.selector), row.expected);
  }
}

TEST_F(MatchingTest, AttributeOperations) {
  // The spaces in the class values matter. An empty word is found in 'a  b', between the two
  // spaces, and in ' lead', before the first, but the space that ends 'a b ' makes none.
  const std::string html =
      "<i id=1 class='a b '></i><i id=2 class='a  b'></i><i id=3 class=ab></i>"
      "<i id=4 lang=en></i><i id=5 lang=en-US></i><i id=6 lang=english></i>"
      "<i id=7 href=''></i><i id=8 class=' lead'></i>";
  using Op = CAttributeSelector;
  struct Row {
    Op::TOperation operation;
    const char* key;
    const char* value;
    // A dash match on "en" takes "en" and "en-US" but not "english". The empty prefix accepts the
    // empty href, yet not the elements without that attribute. The key "ID" finds nothing because
    // keys are compared with case, and gumbo stores names in lower case.
    Strings expected;
  } rows[] = {
      {Op::kExists, "href", "", {"i#7"}},
      {Op::kEquals, "class", "ab", {"i#3"}},
      {Op::kIncludes, "class", "b", {"i#1", "i#2"}},
      {Op::kIncludes, "class", "a", {"i#1", "i#2"}},
      {Op::kIncludes, "class", "", {"i#2", "i#8"}},
      {Op::kDashMatch, "lang", "en", {"i#4", "i#5"}},
      {Op::kPrefix, "href", "", {"i#7"}},
      {Op::kPrefix, "lang", "en-", {"i#5"}},
      {Op::kSuffix, "lang", "sh", {"i#6"}},
      {Op::kSubString, "class", "a b", {"i#1"}},
      {Op::kEquals, "ID", "1", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.key) + " " + row.value);
    EXPECT_EQ(Search(html, Make(new Op(row.operation, row.key, row.value))), row.expected);
  }
}

TEST_F(MatchingTest, TextTagAndPredicates) {
  const std::string html = "<div>He<b>LLO</b></div><foo>u</foo><bar>v</bar>";
  // The text of an element is joined across its children, so "He" and "LLO" give a match that
  // neither piece has alone, and the case of the page is ignored.
  EXPECT_EQ(Search(html, Make(new CTextSelector("hello", CTextSelector::kContains))),
            (Strings{"html", "body", "div"}));
  EXPECT_EQ(Search(html, Make(new CTextSelector("ll", CTextSelector::kContains))),
            (Strings{"html", "body", "div", "b", "#text:LLO"}));
  // Own text is what stands directly in the element, so the ancestors of the div and the text node
  // itself are left out.
  EXPECT_EQ(Search(html, Make(new CTextSelector("he", CTextSelector::kOwnContains))),
            (Strings{"div"}));
  // gumbo gives every tag it does not know one value (and Tag() names none of them).
  EXPECT_EQ(Search(html, TagSelector("foo")), (Strings{"", ""}));
}

TEST(SelectionTest, SearchesJoinResultsOnceInOrder) {
  CDocument document;
  document.Parse("<div id=a><div id=b><p id=1></p></div><p id=2></p></div><p id=3></p>");
  CSelection divs = document.Find(*TagSelector("div"));
  ASSERT_EQ(divs.NodeCount(), 2u);
  // An index past the end gives an invalid node and no exception.
  EXPECT_FALSE(divs.NodeAt(2).IsValid());

  // The inner div first: its match, then the new ones of the outer div.
  CSelection reversed(std::vector<GumboNode*>{divs.Nodes()[1], divs.Nodes()[0]});
  EXPECT_EQ(Describe(reversed.Find(*TagSelector("p"))), (Strings{"p#1", "p#2"}));
  // A start node can itself be a result. The inner div is reached from both start nodes and still
  // appears once.
  EXPECT_EQ(Describe(divs.Find(*TagSelector("div"))), (Strings{"div#a", "div#b"}));
  EXPECT_EQ(CSelection().Find(*TagSelector("p")).NodeCount(), 0u);
  EXPECT_EQ(Describe(divs.NodeAt(1).Find(*TagSelector("p"))), (Strings{"p#1"}));
}

TEST(SelectionTest, DeepTreesAreWalkedWithoutRecursion) {
  // Of 1,000 nested elements the document keeps those down to its depth cap, less the levels
  // it keeps free for forms and links; html and body stand above them.
  const uint64_t kept = CDocument::kMaxNestingDepth - CDocument::kLimits.reserve - 2;
  std::string html;
  for (int i = 0; i < 1000; ++i) html += "<section>";
  html += "<p>x</p>";
  for (int i = 0; i < 1000; ++i) html += "</section>";
  CDocument document;
  document.Parse(html);
  // The temporary pointer to the p selector is gone after this statement, so the unary selector
  // lives on its own reference to it.
  auto has_p = Make(new CUnarySelector(CUnarySelector::kHasDescendant, TagSelector("p").get()));
  EXPECT_EQ(document.Find(*has_p).NodeCount(), kept + 2);  // html, body and the sections
  // The p past the cap is blanked ("x" stays in the last section) and its end tag makes an
  // empty one.
  auto contains = Make(new CTextSelector("x", CTextSelector::kContains));
  // One more than above because the text node holding "x" matches along with html, body and the
  // sections.
  EXPECT_EQ(document.Root().Find(*contains).NodeCount(), kept + 3);
}

// A search walks the tree once; its answers must be those of Match on each node, in document
// order, from the root, from a node inside the tree and from several nodes.
TEST(SelectionTest, OnePassSearchesAgreeWithMatchOnEachNode) {
  const char* pages[] = {
      "<div id=a><p>x<b>y</b></p><div><a>zz</a>t<i>ZZ</i></div></div><a></a><!--c--><i>q</i>",
      "<section><div><div><p><div>one</div></p></div></div><b></b> <a>two</a></section>",
      "<ul><li><a>1</a><li><b>2</b><i>3</i><li>4<!--x--><a>5</a></ul><table><td>zz<td>z</table>",
  };
  const char* selectors[] = {"div a",          "div > a",       "b + a",
                             "b ~ i",          "div ~ a",       ":has(a)",
                             "li:haschild(b)", ":contains(zz)", "div :contains(z)",
                             ":not(div) a",    "p div div",     "a:has(b) ~ i",
                             "div, td a",      "* > *",         ":not(:has(b)) + *",
                             "li + li a"};
  for (const char* page : pages) {
    CDocument document;
    document.Parse(page);
    CSelection all = document.Find(*Make(new CSelector()));
    // "*" takes nodes of any kind, so this selection also holds the text and comments directly
    // under body.
    CSelection inner = document.Find("body > *");
    for (const char* text : selectors) {
      SCOPED_TRACE(std::string(page) + " / " + text);
      SelectorPtr selector(CParser::Create(text));
      for (const CSelection* from : {&all, &inner}) {
        for (bool root_only : {true, false}) {
          // Gives four starting points for each selector: the root alone, all nodes, the first
          // child of body, and all children of body. Starting from all nodes makes the subtrees
          // overlap heavily, which tests that repeats are dropped.
          CSelection searched = root_only ? CSelection(from->NodeAt(0).RawNode()) : *from;
          CSelection found = searched.Find(*selector);
          std::vector<GumboNode*> got;
          for (uint64_t i = 0; i < found.NodeCount(); ++i) got.push_back(found.NodeAt(i).RawNode());
          // Each start node's matches in document order, less those already found.
          std::vector<GumboNode*> expected;
          for (uint64_t r = 0; r < searched.NodeCount(); ++r) {
            for (uint64_t i = 0; i < all.NodeCount(); ++i) {
              GumboNode* node = all.NodeAt(i).RawNode();
              bool inside = false;
              // Climbs from the node itself, so a start node counts as inside its own subtree.
              for (GumboNode* up = node; up != nullptr && !inside; up = up->parent) {
                inside = up == searched.NodeAt(r).RawNode();
              }
              // Match looks at the whole tree, so an ancestor above the start node may satisfy the
              // left side of a combinator. The search through the list keeps the first place of a
              // node that several start nodes reach.
              if (inside && selector->Match(node) &&
                  std::find(expected.begin(), expected.end(), node) == expected.end()) {
                expected.push_back(node);
              }
            }
          }
          EXPECT_EQ(got, expected);
        }
      }
    }
  }
}

}  // namespace
}  // namespace GumboQuery
