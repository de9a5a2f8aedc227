/*
 * Runs searches over the subtrees of a list of gumbo nodes and collects the hits in a new list.
 * Selector text is parsed first, while the tag and comment searches build a selector of their own;
 * all of them end in the Find that takes a selector object. The SelectorPtr in each caller
 * releases its selector tree only after the result has been built.
 */
#include "gumbo_query/selection.h"

#include <unordered_set>
#include <utility>

#include "gumbo_query/parser.h"
#include "gumbo_query/selector.h"
#include "gumbo_query/subtree_match.h"

namespace GumboQuery {

CSelection::CSelection(std::vector<GumboNode*> nodes) : nodes_(std::move(nodes)) {}

CSelection::CSelection(GumboNode* node) : nodes_{node} {}

CNode CSelection::NodeAt(uint64_t i) const {
  return i < nodes_.size() ? CNode(nodes_[i]) : CNode();
}

CSelection CSelection::Find(const std::string& selector) const {
  SelectorPtr parsed(CParser::Create(selector));
  return Find(*parsed);
}

CSelection CSelection::Find(const CSelector& selector) const {
  // A single subtree cannot yield a node twice, so neither set is needed.
  if (nodes_.size() == 1) return CSelection(CSelector::MatchAll(selector, nodes_[0]));
  std::vector<GumboNode*> result;
  std::unordered_set<GumboNode*> seen;
  // A node's answer does not depend on where the search starts: a node searched with an
  // earlier one adds nothing, so its subtree is not searched again.
  std::unordered_set<GumboNode*> searched;
  for (GumboNode* node : nodes_) {
    if (searched.count(node) != 0) continue;
    SubtreeMatch subtree(node);
    searched.insert(subtree.Nodes().begin(), subtree.Nodes().end());
    for (GumboNode* match : subtree.MatchAll(selector)) {
      // With a list of p and then the div around it, p is searched first and its matches turn up
      // again under div; seen drops the repeats and keeps their first place.
      if (seen.insert(match).second) result.push_back(match);
    }
  }
  return CSelection(std::move(result));
}

CSelection CSelection::FindByTag(std::function<bool(std::string_view)> predicate) const {
  SelectorPtr selector(new CTagRegexSelector(std::move(predicate)));
  return Find(*selector);
}

CSelection CSelection::FindComments() const {
  SelectorPtr selector(new CCommentSelector());
  return Find(*selector);
}

}  // namespace GumboQuery
