/*
 * Computes, for each part of a selector, an array with one flag per node of a subtree. The
 * constructor lists the nodes with parents before children and records each node's parent index
 * and subtree end. Evaluate then works through the selector tree, operands first, and stores each
 * array in values_, from which the part above reads it. Forward loops carry facts from parents to
 * children, backward loops from children to parents. The node order and the index arrays must
 * therefore stay fixed after construction.
 */
#include "gumbo_query/subtree_match.h"

#include <cstring>
#include <string>
#include <utility>

#include "gumbo_query/tree_walk.h"

namespace GumboQuery {
namespace {

bool IsElement(const GumboNode* node) { return node->type == GUMBO_NODE_ELEMENT; }

bool IsTextLike(const GumboNode* node) {
  return node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_CDATA;
}

}  // namespace

SubtreeMatch::SubtreeMatch(GumboNode* root) {
  std::vector<size_t> open;  // the ancestors of the current node, nearest last
  for (GumboNode* node = root; node != nullptr; node = tree_walk::Next(node, root)) {
    const size_t index = nodes_.size();
    // Closes the subtrees that ended before this node. For a div (0) holding a p (1) with a text
    // (2), and then a ul (3), reaching the ul closes 2 and 1 with end 3 and leaves the div as the
    // nearest open ancestor.
    while (!open.empty() && nodes_[open.back()] != node->parent) {
      end_[open.back()] = index;
      open.pop_back();
    }
    nodes_.push_back(node);
    parent_.push_back(open.empty() ? kNone : open.back());
    end_.push_back(index + 1);
    open.push_back(index);
  }
  // Nodes still open when the walk ends reach to the end of the list.
  for (size_t index : open) end_[index] = nodes_.size();
}

// Evaluate relies on this answer: a further selector type accepted here needs its own branch
// there, or it would fall through to the cast to CTextSelector.
bool SubtreeMatch::NeedsPass(const CSelector& selector) {
  const auto* text = dynamic_cast<const CTextSelector*>(&selector);
  return dynamic_cast<const CBinarySelector*>(&selector) != nullptr ||
         dynamic_cast<const CUnarySelector*>(&selector) != nullptr ||
         (text != nullptr && text->Operation() == CTextSelector::kContains);
}

std::vector<GumboNode*> SubtreeMatch::MatchAll(const CSelector& selector) {
  const Values& values = Evaluate(selector);
  std::vector<GumboNode*> matches;
  for (size_t i = 0; i < nodes_.size(); ++i) {
    if (values[i]) matches.push_back(nodes_[i]);
  }
  return matches;
}

// The root has index 0. It must not be null, or the list would be empty and this read out of
// range.
bool SubtreeMatch::MatchRoot(const CSelector& selector) { return Evaluate(selector)[0] != 0; }

const SubtreeMatch::Values& SubtreeMatch::Evaluate(const CSelector& selector) {
  // Results are keyed by address, so a selector must outlive this object; another one made later
  // at the same address would be given its values.
  auto found = values_.find(&selector);
  if (found != values_.end()) return found->second;
  Values values;
  if (!NeedsPass(selector)) {
    values = EvaluateEach(selector);
  } else if (const auto* binary = dynamic_cast<const CBinarySelector*>(&selector)) {
    values = EvaluateBinary(*binary);
  } else if (const auto* unary = dynamic_cast<const CUnarySelector*>(&selector)) {
    values = EvaluateUnary(*unary);
  } else {
    values = EvaluateContains(static_cast<const CTextSelector&>(selector));
  }
  return values_[&selector] = std::move(values);
}

SubtreeMatch::Values SubtreeMatch::EvaluateBinary(const CBinarySelector& selector) {
  // This reference must survive the next Evaluate call, which may add to values_. It does, because
  // an unordered_map does not move its elements when it grows.
  const Values& left = Evaluate(*selector.Left());
  const Values& right = Evaluate(*selector.Right());
  const size_t n = nodes_.size();
  Values values(n, 0);
  switch (selector.Operation()) {
    case CBinarySelector::kUnion:
      for (size_t i = 0; i < n; ++i) values[i] = left[i] || right[i];
      break;
    case CBinarySelector::kIntersection:
      for (size_t i = 0; i < n; ++i) values[i] = left[i] && right[i];
      break;
    case CBinarySelector::kChild:
      for (size_t i = 0; i < n; ++i) {
        if (!right[i]) continue;
        GumboNode* parent = nodes_[i]->parent;
        values[i] = parent_[i] != kNone ? left[parent_[i]]
                                        : parent != nullptr && selector.Left()->Match(parent);
      }
      break;
    case CBinarySelector::kDescendant: {
      Values below(n, 0);  // some ancestor satisfies the left operand
      for (GumboNode* up = nodes_[0]->parent; up != nullptr && !below[0]; up = up->parent) {
        below[0] = selector.Left()->Match(up);
      }
      // Parents come before their children, so the parent's flag is final when it is read.
      for (size_t i = 0; i < n; ++i) {
        if (i > 0) below[i] = below[parent_[i]] || left[parent_[i]];
        values[i] = right[i] && below[i];
      }
      break;
    }
    case CBinarySelector::kSibling:
      values[0] = right[0] && selector.MatchSibling(nodes_[0]);  // siblings outside the subtree
      for (size_t parent = 0; parent < n; ++parent) {
        bool any_left = false;
        size_t previous = kNone;  // the last sibling that is not text, CDATA or a comment
        // Jumps from sibling to sibling over their subtrees. If a div (0) has children at 1 and 3
        // with ends 3 and 4, i takes the values 1 and 3 and stops at 4. Each node but the root is
        // visited once, under its own parent.
        for (size_t i = parent + 1; i < end_[parent]; i = end_[i]) {
          // The node is judged before any_left and previous take it in, so it never counts as its
          // own earlier sibling.
          if (right[i] && IsElement(nodes_[i])) {
            values[i] = selector.Adjacent() ? previous != kNone && left[previous] : any_left;
          }
          any_left = any_left || left[i];
          GumboNodeType type = nodes_[i]->type;
          if (type != GUMBO_NODE_TEXT && type != GUMBO_NODE_CDATA && type != GUMBO_NODE_COMMENT) {
            previous = i;
          }
        }
      }
      break;
  }
  return values;
}

SubtreeMatch::Values SubtreeMatch::EvaluateUnary(const CUnarySelector& selector) {
  const Values& inner = Evaluate(*selector.Inner());
  const size_t n = nodes_.size();
  Values values(n, 0);
  switch (selector.Operation()) {
    case CUnarySelector::kNot:
      for (size_t i = 0; i < n; ++i) values[i] = !inner[i];
      break;
    case CUnarySelector::kHasChild:
      for (size_t i = 1; i < n; ++i) {
        // The parent's type is tested because CUnarySelector::Match refuses nodes that are not
        // elements.
        if (inner[i] && IsElement(nodes_[parent_[i]])) values[parent_[i]] = 1;
      }
      break;
    case CUnarySelector::kHasDescendant: {
      Values below(n, 0);  // some node of the subtree, the node itself left out, satisfies it
      // Runs from the last node down to index 1. Children come after their parent, so a node's
      // flag is complete before it is passed up.
      for (size_t i = n; i-- > 1;) {
        if (inner[i] || below[i]) below[parent_[i]] = 1;
      }
      for (size_t i = 0; i < n; ++i) values[i] = IsElement(nodes_[i]) && below[i];
      break;
    }
  }
  return values;
}

// A node's text is its subtree's text nodes in order: a range of the whole subtree's text.
SubtreeMatch::Values SubtreeMatch::EvaluateContains(const CTextSelector& selector) {
  const size_t n = nodes_.size();
  const std::string& wanted = selector.Value();
  // An empty value is found in any text, so every node is accepted, as Match would do.
  if (wanted.empty()) return Values(n, 1);
  // The extra entry holds the total length, which is read when a node's subtree reaches to the end
  // of the list.
  std::vector<size_t> offset(n + 1, 0);
  std::string text;
  for (size_t i = 0; i < n; ++i) {
    offset[i] = text.size();
    if (IsTextLike(nodes_[i])) text += nodes_[i]->v.text.text;
  }
  offset[n] = text.size();
  text = LowerCase(std::move(text));
  std::vector<size_t> found;
  // Advances by one byte so that overlapping occurrences are kept: "aa" in "aaa" is found at 0 and
  // 1, and a node's text may begin at 1.
  for (size_t at = text.find(wanted); at != std::string::npos; at = text.find(wanted, at + 1)) {
    found.push_back(at);
  }
  Values values(n, 0);
  size_t next = 0;  // the first occurrence at or after the node's text
  for (size_t i = 0; i < n; ++i) {
    while (next < found.size() && found[next] < offset[i]) ++next;
    // The first occurrence from the node's start also ends first, so if it does not fit, no later
    // one does. With "foo" and "bar" in two p elements of a div, "oba" lies at 2 to 5: inside the
    // div's 0 to 6, but past the first p's end at 3.
    values[i] = next < found.size() && found[next] + wanted.size() <= offset[end_[i]];
  }
  return values;
}

SubtreeMatch::Values SubtreeMatch::EvaluateEach(const CSelector& selector) {
  Values values(nodes_.size(), 0);
  // Place tests such as nth-child come here too, and walk the sibling list again for each element.
  for (size_t i = 0; i < nodes_.size(); ++i) values[i] = selector.Match(nodes_[i]);
  return values;
}

}  // namespace GumboQuery
