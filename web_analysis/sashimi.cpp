#include "web_analysis/sashimi.h"

#include <array>
#include <string_view>

namespace web_analysis {

using GumboQuery::CDocument;
using GumboQuery::CNode;

namespace {

// The name in the marks of an element of every tag gumbo knows ("" for the tags it does not):
// built once, then only read.
const std::array<std::string_view, GUMBO_TAG_LAST + 1>& TagNames() {
  static const std::array<std::string_view, GUMBO_TAG_LAST + 1> names = [] {
    std::array<std::string_view, GUMBO_TAG_LAST + 1> table;
    for (int tag = 0; tag <= GUMBO_TAG_LAST; ++tag) {
      table[tag] = gumbo_normalized_tagname(static_cast<GumboTag>(tag));
    }
    return table;
  }();
  return names;
}

// Appends "|name" or "|/name" (`prefix`) to both texts for an element or a comment; false for
// nodes without marks.
bool AppendMark(const GumboNode* node, std::string_view prefix, std::string& lite,
                std::string& full) {
  if (node->type > GUMBO_NODE_TEMPLATE) CNode(const_cast<GumboNode*>(node)).Type();  // throws
  std::string_view name;
  if (node->type == GUMBO_NODE_ELEMENT) {
    name = TagNames()[node->v.element.tag];
  } else if (node->type == GUMBO_NODE_COMMENT) {
    name = "comment";
  } else {
    return false;
  }
  lite += prefix;
  lite += name;
  full += prefix;
  full += name;
  return true;
}

// The opening mark, and on the full text ":name" for every attribute of an element.
void AppendOpening(const GumboNode* node, std::string& lite, std::string& full) {
  if (!AppendMark(node, "|", lite, full) || node->type != GUMBO_NODE_ELEMENT) return;
  const GumboVector& attributes = node->v.element.attributes;
  for (unsigned int i = 0; i < attributes.length; ++i) {
    full += ':';
    full += static_cast<const GumboAttribute*>(attributes.data[i])->name;
  }
}

const GumboNode* ChildAt(const GumboNode* element, unsigned int i) {
  return static_cast<const GumboNode*>(element->v.element.children.data[i]);
}

}  // namespace

// Only elements are entered, so every parent met below the root is an element.
std::pair<std::string, std::string> MakeSashimi(const CDocument& document) {
  std::string lite = "doc";
  std::string full = "doc";
  const GumboNode* const root = document.Root().RawNode();
  const GumboNode* node = root;
  while (node != nullptr) {
    AppendOpening(node, lite, full);
    if (node->type == GUMBO_NODE_ELEMENT && node->v.element.children.length > 0) {
      node = ChildAt(node, 0);
      continue;
    }
    // Climb until a node has a next sibling, closing every node left behind.
    for (;;) {
      AppendMark(node, "|/", lite, full);
      if (node == root) {
        node = nullptr;
        break;
      }
      const GumboNode* parent = node->parent;
      const unsigned int next = node->index_within_parent + 1;
      if (next < parent->v.element.children.length) {
        node = ChildAt(parent, next);
        break;
      }
      node = parent;
    }
  }
  lite += "|/doc";
  full += "|/doc";
  return {std::move(lite), std::move(full)};
}

}  // namespace web_analysis
