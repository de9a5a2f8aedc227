// SubtreeMatch: evaluates a selector at every node of one subtree at once, for
// CSelector::MatchAll and for a :has whose inner selector looks beyond its node. Each part of
// the selector gets one value per node, computed in one pass over the subtree from the values
// of its operands (combinators from the parent's or the siblings' values, :has from the
// children's, :contains from one lower-cased copy of the subtree's text), so a search costs the
// subtree's size times the selector's, however deep the page nests. Only the subtree's root
// looks outside it: a combinator's left operand is asked with its own Match about the root's
// parent, ancestors or earlier siblings. Same answers, in the same order, as calling Match on
// each node. One search, one thread.
#ifndef GUMBO_QUERY_SUBTREE_MATCH_H_
#define GUMBO_QUERY_SUBTREE_MATCH_H_

#include <gumbo.h>

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "gumbo_query/selector.h"

namespace GumboQuery {

class SubtreeMatch {
 public:
  // `root` and its tree must stay unchanged while the object lives.
  explicit SubtreeMatch(GumboNode* root);

  // The nodes of the subtree that `selector` accepts, in document order.
  std::vector<GumboNode*> MatchAll(const CSelector& selector);
  // Whether `selector` accepts the subtree's root (selector.Match(root)), from the same pass.
  bool MatchRoot(const CSelector& selector);

  // Whether `selector` looks beyond the node it tests (combinators, :has, :contains); the others
  // cost no more when Match is called on each node.
  static bool NeedsPass(const CSelector& selector);

  // Every node of the subtree, in document order.
  const std::vector<GumboNode*>& Nodes() const { return nodes_; }

 private:
  using Values = std::vector<char>;
  static constexpr size_t kNone = static_cast<size_t>(-1);

  const Values& Evaluate(const CSelector& selector);
  Values EvaluateBinary(const CBinarySelector& selector);
  Values EvaluateUnary(const CUnarySelector& selector);
  Values EvaluateContains(const CTextSelector& selector);
  Values EvaluateEach(const CSelector& selector);

  // The subtree in the order of tree_walk::Next, which keeps each node's subtree contiguous.
  std::vector<GumboNode*> nodes_;
  std::vector<size_t> parent_;  // index of the parent, kNone for the root
  std::vector<size_t> end_;     // one past the last index of the node's subtree
  std::unordered_map<const CSelector*, Values> values_;
};

}  // namespace GumboQuery

#endif  // GUMBO_QUERY_SUBTREE_MATCH_H_
