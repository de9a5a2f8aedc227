/*
 * Walks a parsed document depth first and writes two texts of its tags at once: lite has the names
 * alone, full adds attribute names. The walk keeps no stack; it climbs back through parent links,
 * so depth costs no extra memory.
 */
#include "testing/web_analysis/sashimi_reference.h"

#include <cstdint>

namespace web_testing {

using GumboQuery::CDocument;
using GumboQuery::CNode;

namespace {

bool HasMarks(const CNode& node) {
  CNode::NodeType type = node.Type();
  return type == CNode::NODE_ELEMENT || type == CNode::NODE_COMMENT;
}

std::string MarkName(const CNode& node) {
  return node.Type() == CNode::NODE_COMMENT ? "comment" : node.Tag();
}

// Text and other unmarked nodes return false and leave both strings alone, though the walk still
// passes through them.
bool AppendMark(const CNode& node, const char* prefix, std::string& lite, std::string& full) {
  if (!HasMarks(node)) return false;
  std::string mark = prefix + MarkName(node);
  lite += mark;
  full += mark;
  return true;
}

void AppendOpening(const CNode& node, std::string& lite, std::string& full) {
  if (!AppendMark(node, "|", lite, full)) return;
  for (uint64_t i = 0; i < node.AttributeCount(); ++i) {
    full += ':';
    full += node.AttributeName(i);
  }
}

}  // namespace

// A root `div` with attribute `id` and one plain `br` child gives full
// "doc|div:id|br|/br|/div|/doc"; lite differs only in lacking ":id".
std::pair<std::string, std::string> ReferenceSashimi(const CDocument& document) {
  std::string lite = "doc";
  std::string full = "doc";
  CNode current = document.Root();
  const GumboNode* stop = current.Parent().RawNode();
  while (current.IsValid()) {
    AppendOpening(current, lite, full);
    if (current.ChildCount() > 0) {
      current = current.ChildAt(0);
      continue;
    }
    CNode next;
    while (!next.IsValid()) {
      // Reaching the root's parent means the root is closed; `next` stays invalid and ends the
      // outer loop too.
      if (current.RawNode() == stop) break;
      AppendMark(current, "|/", lite, full);
      // The sibling must be fetched before `current` moves up.
      next = current.NextSibling();
      current = current.Parent();
    }
    current = next;
  }
  lite += "|/doc";
  full += "|/doc";
  return {std::move(lite), std::move(full)};
}

}  // namespace web_testing
