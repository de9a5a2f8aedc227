// Allocation-free walks over a gumbo tree through parent links and child indexes, so that no
// walk recurses as deep as the page nests. Internal to gumbo_query; callers hold the tree.
#ifndef GUMBO_QUERY_TREE_WALK_H_
#define GUMBO_QUERY_TREE_WALK_H_

#include <gumbo.h>

namespace GumboQuery {
namespace tree_walk {

// Children of an element, a template or the document node; null for the other kinds.
inline const GumboVector* ChildrenOf(const GumboNode* node) {
  switch (node->type) {
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE:
      return &node->v.element.children;
    case GUMBO_NODE_DOCUMENT:
      return &node->v.document.children;
    default:
      return nullptr;
  }
}

inline GumboNode* ChildAt(const GumboVector* children, unsigned int i) {
  return static_cast<GumboNode*>(children->data[i]);
}

// The node after `node` in a depth-first walk of `root`'s subtree that descends only into
// elements; null when the walk is over. `skip_children` passes over the node's subtree.
inline GumboNode* Next(const GumboNode* node, const GumboNode* root, bool skip_children = false) {
  if (!skip_children && node->type == GUMBO_NODE_ELEMENT && node->v.element.children.length > 0) {
    return ChildAt(&node->v.element.children, 0);
  }
  while (node != root) {
    const GumboNode* parent = node->parent;
    if (parent == nullptr) return nullptr;
    const GumboVector* siblings = ChildrenOf(parent);
    size_t next = node->index_within_parent + 1;
    if (siblings != nullptr && next < siblings->length) {
      return ChildAt(siblings, static_cast<unsigned int>(next));
    }
    node = parent;
  }
  return nullptr;
}

}  // namespace tree_walk
}  // namespace GumboQuery

#endif  // GUMBO_QUERY_TREE_WALK_H_
