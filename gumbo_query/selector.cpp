/*
 * Decides whether one gumbo node satisfies a condition and collects the nodes of a subtree that
 * do. Simple selectors test the node itself or its place among its siblings; composite ones ask
 * their operands about the node or its relatives, recursing through the selector tree. MatchAll
 * either calls Match on each node of a walk or hands the selector to SubtreeMatch. That class
 * computes combinators, :not, :has and :contains by its own rules, so a change to one of those
 * Match methods needs the same change there.
 */
#include "gumbo_query/selector.h"

#include <locale>
#include <utility>

#include "gumbo_query/node.h"
#include "gumbo_query/subtree_match.h"
#include "gumbo_query/tree_walk.h"

namespace GumboQuery {
namespace {

bool IsElement(const GumboNode* node) { return node->type == GUMBO_NODE_ELEMENT; }

bool IsHtmlWhitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Counted siblings for only-child and nth-child: elements, of the node's tag with `of_type`.
bool Counts(const GumboNode* sibling, const GumboNode* node, bool of_type) {
  if (!IsElement(sibling)) return false;
  return !of_type || sibling->v.element.tag == node->v.element.tag;
}

}  // namespace

// Changes the by-value copy byte for byte, so the length stays the same. SubtreeMatch relies on
// this: it applies offsets taken before lower-casing to the lower-cased text.
std::string LowerCase(std::string text) {
  if (!text.empty()) {
    std::use_facet<std::ctype<char>>(std::locale()).tolower(&text[0], &text[0] + text.size());
  }
  return text;
}

bool CSelector::Match(GumboNode* node) const {
  switch (kind_) {
    case kAny:
      return true;
    // Only elements, text and CDATA count as content. An element that holds nothing but comments,
    // or whitespace that gumbo gave its own node type, is still empty.
    case kEmpty: {
      if (!IsElement(node)) return false;
      const GumboVector& children = node->v.element.children;
      for (unsigned int i = 0; i < children.length; ++i) {
        GumboNodeType type = tree_walk::ChildAt(&children, i)->type;
        if (type == GUMBO_NODE_ELEMENT || type == GUMBO_NODE_TEXT || type == GUMBO_NODE_CDATA) {
          return false;
        }
      }
      return true;
    }
    case kOnlyChild:
      return MatchOnly(node);
    case kNthChild:
      return MatchNth(node);
    case kTag:
      return IsElement(node) && node->v.element.tag == tag_;
  }
  return false;
}

bool CSelector::MatchOnly(const GumboNode* node) const {
  if (!IsElement(node) || node->parent == nullptr) return false;
  const GumboVector* siblings = tree_walk::ChildrenOf(node->parent);
  if (siblings == nullptr) return false;
  int counted = 0;
  // Stops at the second counted sibling, which already settles the answer. The node counts itself,
  // so a total of 1 means it has no rival.
  for (unsigned int i = 0; i < siblings->length && counted < 2; ++i) {
    if (Counts(tree_walk::ChildAt(siblings, i), node, of_type_)) ++counted;
  }
  return counted == 1;
}

bool CSelector::MatchNth(const GumboNode* node) const {
  if (!IsElement(node) || node->parent == nullptr) return false;
  const GumboVector* siblings = tree_walk::ChildrenOf(node->parent);
  if (siblings == nullptr) return false;
  int64_t counted = 0;
  int64_t place = 0;
  for (unsigned int i = 0; i < siblings->length; ++i) {
    const GumboNode* sibling = tree_walk::ChildAt(siblings, i);
    if (!Counts(sibling, node, of_type_)) continue;
    ++counted;
    if (sibling == node) {
      place = counted;
      // Counting from the front, the place is final here. Counting from the last needs the total
      // as well, so the loop goes on: place 4 of 5 becomes 5 - 4 + 1 = 2.
      if (!from_last_) break;
    }
  }
  // Places start at 1, so 0 means that the node was not met in its parent's list.
  if (place == 0) return false;
  // 64-bit arithmetic: a and b are 32-bit, so no division can overflow.
  int64_t i = from_last_ ? counted - place + 1 : place;
  int64_t a = a_;
  int64_t b = b_;
  // Without this case the remainder below would divide by zero.
  if (a == 0) return i == b;
  // The place must be a whole number of steps from b, and that number must not be negative. For a
  // = -1, b = 3, place 2 gives -1 / -1 = 1 and is accepted; place 4 gives 1 / -1 = -1 and is
  // refused.
  return (i - b) % a == 0 && (i - b) / a >= 0;
}

std::vector<GumboNode*> CSelector::MatchAll(const CSelector& selector, GumboNode* node) {
  // A selector that needs no pass is tested during the walk itself, which saves building the index
  // arrays of a SubtreeMatch.
  if (!SubtreeMatch::NeedsPass(selector)) {
    std::vector<GumboNode*> matches;
    for (GumboNode* current = node; current != nullptr; current = tree_walk::Next(current, node)) {
      if (selector.Match(current)) matches.push_back(current);
    }
    return matches;
  }
  return SubtreeMatch(node).MatchAll(selector);
}

CBinarySelector::CBinarySelector(TOperation operation, CSelector* left, CSelector* right)
    : left_(left), right_(right), operation_(operation) {
  left_->Retain();
  right_->Retain();
}

CBinarySelector::CBinarySelector(CSelector* left, CSelector* right, bool adjacent)
    : left_(left), right_(right), operation_(kSibling), adjacent_(adjacent) {
  left_->Retain();
  right_->Retain();
}

// Gives back the two references that either constructor took. An operand that is also held
// elsewhere lives on.
CBinarySelector::~CBinarySelector() {
  left_->Release();
  right_->Release();
}

bool CBinarySelector::Match(GumboNode* node) const {
  switch (operation_) {
    case kUnion:
      return left_->Match(node) || right_->Match(node);
    case kIntersection:
      return left_->Match(node) && right_->Match(node);
    case kChild:
      // The right operand is about the node itself and goes first; the left one is asked about a
      // relative only if the right one accepts.
      return right_->Match(node) && node->parent != nullptr && left_->Match(node->parent);
    case kDescendant:
      if (!right_->Match(node)) return false;
      // Climbs to the top of the tree, beyond any subtree being searched. If the left operand is
      // itself a descendant join, each ancestor tried climbs again; the single pass of
      // SubtreeMatch avoids that repeated work.
      for (GumboNode* ancestor = node->parent; ancestor != nullptr; ancestor = ancestor->parent) {
        if (left_->Match(ancestor)) return true;
      }
      return false;
    case kSibling:
      return right_->Match(node) && MatchSibling(node);
  }
  return false;
}

bool CBinarySelector::MatchSibling(const GumboNode* node) const {
  if (!IsElement(node) || node->parent == nullptr) return false;
  const GumboVector* siblings = tree_walk::ChildrenOf(node->parent);
  if (siblings == nullptr) return false;
  size_t index = node->index_within_parent;
  // Keeps the reads below inside the list. An index equal to the length is fine, because the loop
  // decrements before it reads.
  if (index > siblings->length) return false;
  while (index > 0) {
    --index;
    GumboNode* sibling = tree_walk::ChildAt(siblings, static_cast<unsigned int>(index));
    if (!adjacent_) {
      if (left_->Match(sibling)) return true;
      continue;
    }
    GumboNodeType type = sibling->type;
    if (type == GUMBO_NODE_TEXT || type == GUMBO_NODE_CDATA || type == GUMBO_NODE_COMMENT) {
      continue;
    }
    // The first sibling that is not skipped settles an adjacent join; if it fails, older siblings
    // are not tried.
    return left_->Match(sibling);
  }
  return false;
}

CUnarySelector::CUnarySelector(TOperation operation, CSelector* inner)
    : inner_(inner), operation_(operation) {
  inner_->Retain();
}

CUnarySelector::~CUnarySelector() { inner_->Release(); }

bool CUnarySelector::Match(GumboNode* node) const {
  switch (operation_) {
    case kNot:
      // The answer is reversed for nodes of every type, so a text node satisfies the negation of
      // an attribute test, which accepts only elements.
      return !inner_->Match(node);
    case kHasDescendant:
      if (!IsElement(node)) return false;
      // An inner selector that looks beyond its node (a :has among them) is evaluated for the
      // whole subtree in one pass: nested :has cost the subtree once each, not once per node.
      if (SubtreeMatch::NeedsPass(*inner_)) return SubtreeMatch(node).MatchRoot(*this);
      // Starts at the node after this one, so an element that satisfies the inner selector itself
      // does not count as its own descendant.
      for (GumboNode* current = tree_walk::Next(node, node); current != nullptr;
           current = tree_walk::Next(current, node)) {
        if (inner_->Match(current)) return true;
      }
      return false;
    case kHasChild: {
      if (!IsElement(node)) return false;
      const GumboVector& children = node->v.element.children;
      for (unsigned int i = 0; i < children.length; ++i) {
        if (inner_->Match(tree_walk::ChildAt(&children, i))) return true;
      }
      return false;
    }
  }
  return false;
}

CAttributeSelector::CAttributeSelector(TOperation operation, std::string key, std::string value)
    : key_(std::move(key)), value_(std::move(value)), operation_(operation) {}

bool CAttributeSelector::Match(GumboNode* node) const {
  if (!IsElement(node)) return false;
  const GumboVector& attributes = node->v.element.attributes;
  for (unsigned int i = 0; i < attributes.length; ++i) {
    const auto* attribute = static_cast<const GumboAttribute*>(attributes.data[i]);
    // The first attribute of that name decides. The comparison is exact, so the key must be
    // spelled as gumbo stores the name.
    if (key_ == attribute->name) return MatchValue(attribute->value);
  }
  return false;
}

bool CAttributeSelector::MatchValue(std::string_view value) const {
  const std::string_view wanted = value_;
  switch (operation_) {
    case kExists:
      return true;
    case kEquals:
      return value == wanted;
    case kIncludes: {
      // Runs between whitespace, empty ones included, but none after a final whitespace.
      size_t start = 0;
      // For the value "a  b " the loop compares "a", the empty run between the two spaces, and
      // "b". It leaves start at 5, the size, so nothing is compared after the loop.
      for (size_t i = 0; i < value.size(); ++i) {
        if (!IsHtmlWhitespace(value[i])) continue;
        if (value.substr(start, i - start) == wanted) return true;
        start = i + 1;
      }
      return start < value.size() && value.substr(start) == wanted;
    }
    case kDashMatch:
      // A wanted "en" accepts "en" and "en-US" but not "english". The size test comes first
      // because it keeps the index of the dash in range.
      return value == wanted ||
             (value.size() > wanted.size() && value.compare(0, wanted.size(), wanted) == 0 &&
              value[wanted.size()] == '-');
    case kPrefix:
      return value.size() >= wanted.size() && value.compare(0, wanted.size(), wanted) == 0;
    case kSuffix:
      // The size test must come first: the subtraction is unsigned and would wrap round for a
      // value shorter than the wanted text.
      return value.size() >= wanted.size() &&
             value.compare(value.size() - wanted.size(), wanted.size(), wanted) == 0;
    case kSubString:
      return value.find(wanted) != std::string_view::npos;
  }
  return false;
}

CTextSelector::CTextSelector(std::string value, TOperation operation)
    : value_(std::move(value)), operation_(operation) {}

// Builds and lower-cases the text afresh on each call, and compares with value_ as it stands, so
// an upper-case letter in value_ would prevent a match. In a subtree search NeedsPass sends
// kContains to SubtreeMatch, while kOwnContains is still tested here node by node.
bool CTextSelector::Match(GumboNode* node) const {
  CNode handle(node);
  switch (operation_) {
    case kOwnContains:
      return LowerCase(handle.OwnText()).find(value_) != std::string::npos;
    case kContains:
      return LowerCase(handle.Text()).find(value_) != std::string::npos;
  }
  return false;
}

CTagRegexSelector::CTagRegexSelector(std::function<bool(std::string_view)> predicate)
    : predicate_(std::move(predicate)) {}

bool CTagRegexSelector::Match(GumboNode* node) const {
  if (!IsElement(node)) return false;
  // The piece points into the page source, so that buffer must still exist. For an element that
  // gumbo inserted by itself it is empty, and the predicate gets an empty view.
  const GumboStringPiece& tag = node->v.element.original_tag;
  return predicate_(std::string_view(tag.data, tag.length));
}

bool CCommentSelector::Match(GumboNode* node) const { return node->type == GUMBO_NODE_COMMENT; }

}  // namespace GumboQuery
