// The selector answers against the recursive matching they replaced, on random pages and
// random selectors: Match on every node, a search from the root and one from a node inside.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "gumbo_query/document.h"
#include "gumbo_query/parser.h"
#include "gumbo_query/selection.h"
#include "gumbo_query/selector.h"
#include "gumbo_query/tree_walk.h"

namespace GumboQuery {
namespace {

// Text, comments and the document node are not elements here, so the sibling and :has rules below
// give false for them.
bool IsElement(const GumboNode* node) { return node->type == GUMBO_NODE_ELEMENT; }

// Declared ahead because RecursiveSibling and RecursiveMatch call each other.
bool RecursiveMatch(const CSelector& selector, GumboNode* node);

// An earlier sibling satisfies `left` (the nearest element-like one when adjacent).
bool RecursiveSibling(const CSelector& left, bool adjacent, GumboNode* node) {
  // The right operand may accept a text node, since "*" does, but a sibling join accepts elements
  // only.
  if (!IsElement(node) || node->parent == nullptr) return false;
  const GumboVector* siblings = tree_walk::ChildrenOf(node->parent);
  if (siblings == nullptr) return false;
  // Counts down without letting the unsigned index pass below zero: a node at index 2 looks at 1
  // and then 0, and a first child skips the loop. It relies on index_within_parent being the
  // node's real place in its parent.
  for (size_t index = node->index_within_parent; index-- > 0;) {
    GumboNode* sibling = tree_walk::ChildAt(siblings, static_cast<unsigned int>(index));
    if (!adjacent) {
      if (RecursiveMatch(left, sibling)) return true;
      continue;
    }
    const GumboNodeType type = sibling->type;
    // Whitespace nodes are not in this list, so a space between two elements is itself the sibling
    // that gets asked.
    if (type == GUMBO_NODE_TEXT || type == GUMBO_NODE_CDATA || type == GUMBO_NODE_COMMENT) {
      continue;
    }
    return RecursiveMatch(left, sibling);
  }
  return false;
}

// Each combinator and :has asks its operands node by node, as the selectors once did.
bool RecursiveMatch(const CSelector& selector, GumboNode* node) {
  if (const auto* binary = dynamic_cast<const CBinarySelector*>(&selector)) {
    const CSelector& left = *binary->Left();
    const CSelector& right = *binary->Right();
    switch (binary->Operation()) {
      case CBinarySelector::kUnion:
        return RecursiveMatch(left, node) || RecursiveMatch(right, node);
      case CBinarySelector::kIntersection:
        return RecursiveMatch(left, node) && RecursiveMatch(right, node);
      case CBinarySelector::kChild:
        // The right side is asked first, and the null test guards the step up from a node without
        // a parent.
        return RecursiveMatch(right, node) && node->parent != nullptr &&
               RecursiveMatch(left, node->parent);
      case CBinarySelector::kDescendant:
        if (!RecursiveMatch(right, node)) return false;
        // The climb goes to the top of the tree and does not stop at the node a search began from,
        // so ancestors outside the searched part can satisfy the left side.
        for (GumboNode* up = node->parent; up != nullptr; up = up->parent) {
          if (RecursiveMatch(left, up)) return true;
        }
        return false;
      case CBinarySelector::kSibling:
        return RecursiveMatch(right, node) && RecursiveSibling(left, binary->Adjacent(), node);
    }
    return false;
  }
  if (const auto* unary = dynamic_cast<const CUnarySelector*>(&selector)) {
    const CSelector& inner = *unary->Inner();
    switch (unary->Operation()) {
      case CUnarySelector::kNot:
        // A plain negation, so text and comments that the inner selector refuses are accepted.
        return !RecursiveMatch(inner, node);
      case CUnarySelector::kHasDescendant:
        if (!IsElement(node)) return false;
        // The walk starts below the node and is bounded by it, so a node is never its own
        // descendant.
        for (GumboNode* below = tree_walk::Next(node, node); below != nullptr;
             below = tree_walk::Next(below, node)) {
          if (RecursiveMatch(inner, below)) return true;
        }
        return false;
      case CUnarySelector::kHasChild: {
        // The children are read from the element member of a union, which holds valid data only
        // for element nodes.
        if (!IsElement(node)) return false;
        const GumboVector& children = node->v.element.children;
        for (unsigned int i = 0; i < children.length; ++i) {
          if (RecursiveMatch(inner, tree_walk::ChildAt(&children, i))) return true;
        }
        return false;
      }
    }
    return false;
  }
  // Simple selectors are answered by the tested code itself, so this comparison checks
  // combinators, :not and :has, and cannot reveal a mistake in a simple one.
  return selector.Match(node);  // a selector of the node alone
}

// The nodes of `root`'s subtree that the recursive matching accepts, in document order.
std::vector<GumboNode*> RecursiveSearch(const CSelector& selector, GumboNode* root) {
  std::vector<GumboNode*> found;
  for (GumboNode* node = root; node != nullptr; node = tree_walk::Next(node, root)) {
    if (RecursiveMatch(selector, node)) found.push_back(node);
  }
  return found;
}

// Builds pages and selector texts from one generator, so each call moves the state on and the
// order of calls decides which cases appear. The same seed repeats the same cases in the same
// build.
class RandomCase {
 public:
  explicit RandomCase(uint32_t seed) : random_(seed) {}

  // Nested and sibling elements, text, comments and the attributes the selectors test.
  std::string Page() {
    static const char* const kPieces[] = {
        "<div>", "</div>", "<div class=a>", "<p>",    "</p>",    "<a href=x>", "</a>",
        "<b>",   "</b>",   "<i id=main>",   "</i>",   "zz",      " ",          "<!--c-->",
        "<ul>",  "<li>",   "</ul>",         "<span>", "</span>", "<br>",       "y"};
    std::string page;
    // Gives 0 to 39 pieces. End tags may have no start and elements may stay open, so the parser's
    // repairs shape the tree as well.
    const int pieces = Below(40);
    for (int i = 0; i < pieces; ++i) page += kPieces[Below(std::size(kPieces))];
    return page;
  }

  // A selector of up to `depth` levels of :has, :haschild and :not and of combinators.
  std::string Selector(int depth) {
    std::string text = Compound(depth);
    static const char* const kCombinators[] = {" ", " > ", " + ", " ~ ", ", "};
    while (Below(3) == 0) text += kCombinators[Below(std::size(kCombinators))] + Compound(depth);
    return text;
  }

 private:
  // Gives 0 to n - 1; n must not be zero.
  int Below(size_t n) { return static_cast<int>(random_() % n); }

  std::string Compound(int depth) {
    static const char* const kTypes[] = {"*", "div", "p", "a", "b", "li", ""};
    static const char* const kSimple[] = {".a",           "#main",       "[href]", ":first-child",
                                          ":contains(z)", ":only-child", ":empty"};
    std::string text = kTypes[Below(std::size(kTypes))];
    // With no type name at least one part is needed, as an empty compound is a text the parser
    // refuses. Otherwise zero or one part follows the type.
    const int parts = text.empty() ? 1 + Below(2) : Below(2);
    for (int i = 0; i < parts; ++i) {
      // At depth 0 only simple parts are left, and each nested selector gets one level less, which
      // ends the mutual recursion with Selector.
      if (depth > 0 && Below(2) == 0) {
        // Listing :has twice gives it half of the draws.
        static const char* const kPseudo[] = {":has(", ":has(", ":haschild(", ":not("};
        text += kPseudo[Below(std::size(kPseudo))] + Selector(depth - 1) + ")";
      } else {
        text += kSimple[Below(std::size(kSimple))];
      }
    }
    return text;
  }

  std::mt19937 random_;
};

TEST(RecursiveMatchTest, SearchesAndMatchGiveTheRecursiveAnswers) {
  RandomCase random(121);
  const SelectorPtr any(new CSelector());
  int accepted = 0;
  for (int round = 0; round < 400; ++round) {
    const std::string page = random.Page();
    CDocument document;
    document.Parse(page);
    GumboNode* root = document.Root().RawNode();
    const std::vector<GumboNode*> nodes = RecursiveSearch(*any, root);
    // The any selector accepts the root, so the list is not empty and the middle index is valid.
    // The nodes belong to this round's document and must not be used after it.
    GumboNode* inner = nodes[nodes.size() / 2];
    for (int i = 0; i < 10; ++i) {
      const std::string text = random.Selector(3);
      SCOPED_TRACE(page + " / " + text);
      const SelectorPtr selector(CParser::Create(text));
      for (GumboNode* node : nodes) {
        // Stops the test at the first difference; the trace above names the page and the selector.
        ASSERT_EQ(selector->Match(node), RecursiveMatch(*selector, node));
      }
      const std::vector<GumboNode*> expected = RecursiveSearch(*selector, root);
      ASSERT_EQ(document.Find(*selector).Nodes(), expected);
      // Starting inside the tree checks that the search still sees ancestors and siblings outside
      // its starting node.
      ASSERT_EQ(CSelection(inner).Find(*selector).Nodes(), RecursiveSearch(*selector, inner));
      // Adds one for each selector that found something. The final check asks for more than 400 of
      // the 4,000 cases.
      accepted += !expected.empty();
    }
  }
  EXPECT_GT(accepted, 400);  // not only selectors that accept nothing
}

}  // namespace
}  // namespace GumboQuery
