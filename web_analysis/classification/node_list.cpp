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
  auto append = [&](const CNode& node) {
    if (includeInserted || !node.IsInsertedByParser()) list.push_back(node);
  };
  // One frame per element on the path from the root: the element, its next child to visit and
  // the level of its children. Siblings are visited in order, so the list comes out in
  // pre-order and the frames never outnumber the depth.
  struct Frame {
    CNode node;
    uint64_t next;
    int32_t level;
  };
  std::vector<Frame> path;
  append(root);
  if (root.ChildCount() > 0) path.push_back({root, 0, 1});
  while (!path.empty()) {
    Frame& frame = path.back();
    if (frame.next == frame.node.ChildCount()) {
      path.pop_back();
      continue;
    }
    CNode child = frame.node.ChildAt(frame.next++);
    if (!listed.test(child.Type())) continue;
    const int32_t level = frame.level;  // `frame` may move when the path grows
    child.SetUserValue(static_cast<uint32_t>(level));
    append(child);
    if (child.ChildCount() > 0) path.push_back({child, 0, level + 1});
  }
}

std::shared_ptr<CDocument> ParseHtmlNodes(const char* html, bool includeInserted,
                                          std::vector<CNode>& list) {
  auto document = std::make_shared<CDocument>();
  document->Parse(html);
  CollectNodes(document->Root(), includeInserted, list);
  return document;
}

std::shared_ptr<CDocument> ParseHtmlNodes(const std::string& html, bool includeInserted,
                                          std::vector<CNode>& list) {
  return ParseHtmlNodes(html.c_str(), includeInserted, list);
}

bool IsFromSource(const CNode& node) { return node.IsFromSource(); }

}  // namespace classification
}  // namespace web_analysis
