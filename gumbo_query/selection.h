// CSelection: the ordered list of gumbo nodes that every search returns, and the searches of
// those nodes' subtrees. Holds pointers into a document's tree and is valid as long as that
// tree; held by value, used by one thread at a time.
#ifndef GUMBO_QUERY_SELECTION_H_
#define GUMBO_QUERY_SELECTION_H_

#include <gumbo.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "gumbo_query/node.h"
#include "gumbo_query/object.h"

namespace GumboQuery {

class CSelector;

class CSelection : public CObject {
 public:
  CSelection() = default;
  explicit CSelection(std::vector<GumboNode*> nodes);
  explicit CSelection(GumboNode* node);

  uint64_t NodeCount() const { return nodes_.size(); }
  // Invalid handle when `i` is not below NodeCount().
  CNode NodeAt(uint64_t i) const;
  const std::vector<GumboNode*>& Nodes() const { return nodes_; }

  // Matches of every node's subtree, joined in order, each node once. The text form parses
  // `selector` first (its std::runtime_error passes through, also for an empty selection).
  CSelection Find(const std::string& selector) const;
  CSelection Find(const CSelector& selector) const;
  // Elements whose start-tag source text satisfies `predicate`.
  CSelection FindByTag(std::function<bool(std::string_view)> predicate) const;
  // Comment nodes.
  CSelection FindComments() const;

 private:
  std::vector<GumboNode*> nodes_;
};

}  // namespace GumboQuery

#endif  // GUMBO_QUERY_SELECTION_H_
