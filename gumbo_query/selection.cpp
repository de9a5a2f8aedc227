#include "gumbo_query/selection.h"

#include <unordered_set>
#include <utility>

#include "gumbo_query/parser.h"
#include "gumbo_query/selector.h"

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
  if (nodes_.size() == 1) return CSelection(CSelector::MatchAll(selector, nodes_[0]));
  std::vector<GumboNode*> result;
  std::unordered_set<GumboNode*> seen;
  for (GumboNode* node : nodes_) {
    for (GumboNode* match : CSelector::MatchAll(selector, node)) {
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
