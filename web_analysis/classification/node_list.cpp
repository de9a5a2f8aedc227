#include "web_analysis/classification/node_list.h"

#include <cstdint>
#include <utility>

namespace web_analysis {
namespace classification {

using GumboQuery::CDocument;
using GumboQuery::CNode;

const std::bitset<CNode::NODE_TEMPLATE + 1>& ListedNodeTypes() {
  static const std::bitset<CNode::NODE_TEMPLATE + 1> types = [] {
    std::bitset<CNode::NODE_TEMPLATE + 1> listed;
    listed.set(CNode::NODE_ELEMENT);
    listed.set(CNode::NODE_TEXT);
    listed.set(CNode::NODE_CDATA);
    return listed;
  }();
  return types;
}

void CollectNodes(CNode root, bool includeInserted, std::vector<CNode>& list) {
  const auto& listed = ListedNodeTypes();
  auto append = [&](GumboNode* node, int32_t level) {
    if (includeInserted || (node->parse_flags & GUMBO_INSERTION_BY_PARSER) == 0) {
      list.emplace_back(node);
      list.back().SetUserValue(static_cast<uint32_t>(level));
    }
  };
  // One frame per element on the path from the root: the element's children, the next one to
  // visit and their level. Siblings are visited in order, so the list comes out in pre-order
  // and the frames never outnumber the depth. Only elements have children here.
  struct Frame {
    const GumboVector* children;
    unsigned int next;
    int32_t level;
  };
  auto childrenOf = [](const GumboNode* node) {
    return node->type == GUMBO_NODE_ELEMENT && node->v.element.children.length > 0
               ? &node->v.element.children
               : nullptr;
  };
  root.ChildCount();  // throws for an invalid handle; every node below is the tree's own
  std::vector<Frame> path;
  append(root.RawNode(), static_cast<int32_t>(root.UserValue()));
  if (const GumboVector* children = childrenOf(root.RawNode())) path.push_back({children, 0, 1});
  while (!path.empty()) {
    Frame& frame = path.back();
    if (frame.next == frame.children->length) {
      path.pop_back();
      continue;
    }
    GumboNode* child = static_cast<GumboNode*>(frame.children->data[frame.next++]);
    if (child->type > GUMBO_NODE_TEMPLATE) CNode(child).Type();  // "Unknown type: N"
    if (!listed.test(child->type)) continue;
    const int32_t level = frame.level;  // `frame` may move when the path grows
    append(child, level);
    if (const GumboVector* children = childrenOf(child)) path.push_back({children, 0, level + 1});
  }
}

void CollectNodes(const CDocument& document, std::vector<CNode>& list) {
  std::vector<CNode> made = document.TakeNodeList();
  if (made.empty()) return CollectNodes(document.Root(), true, list);
  if (list.empty()) {
    list = std::move(made);
  } else {
    list.insert(list.end(), made.begin(), made.end());
  }
}

std::shared_ptr<CDocument> ParseHtmlNodes(const char* html, bool includeInserted,
                                          std::vector<CNode>& list) {
  auto document = std::make_shared<CDocument>();
  document->Parse(html);
  if (includeInserted) {
    CollectNodes(*document, list);
  } else {
    CollectNodes(document->Root(), false, list);
  }
  return document;
}

std::shared_ptr<CDocument> ParseHtmlNodes(const std::string& html, bool includeInserted,
                                          std::vector<CNode>& list) {
  return ParseHtmlNodes(html.c_str(), includeInserted, list);
}

bool IsFromSource(const CNode& node) { return node.IsFromSource(); }

}  // namespace classification
}  // namespace web_analysis
