#include "gumbo_query/depth_check.h"

#include <algorithm>

#include "gumbo_query/tree_walk.h"

namespace GumboQuery {
namespace {

bool HoldsElements(const GumboNode* node) {
  const GumboVector& children = node->v.element.children;
  for (unsigned int i = 0; i < children.length; ++i) {
    GumboNodeType type = tree_walk::ChildAt(&children, i)->type;
    if (type == GUMBO_NODE_ELEMENT || type == GUMBO_NODE_TEMPLATE) return true;
  }
  return false;
}

// The source text whose blanking drops `node`; empty for an element the parser made by itself.
std::string_view SourceOf(const GumboNode* node, std::string_view source) {
  const GumboElement& element = node->v.element;
  const GumboStringPiece& piece = (node->parse_flags & GUMBO_INSERTION_CONVERTED_FROM_END_TAG)
                                      ? element.original_end_tag
                                      : element.original_tag;
  if (piece.data == nullptr || piece.length == 0) return {};
  if (piece.data < source.data() || piece.length > source.size() ||
      piece.data - source.data() > static_cast<std::ptrdiff_t>(source.size() - piece.length)) {
    return {};
  }
  return std::string_view(piece.data, piece.length);
}

ElementKind KindOfElement(const GumboNode* node) {
  const GumboElement& element = node->v.element;
  return KindOf(element.tag, element.tag_namespace != GUMBO_NAMESPACE_HTML, !HoldsElements(node));
}

}  // namespace

// Walks the tree once, keeping for each open node the depth it will have once the elements
// blanked above it are gone.
DepthCheck CheckDepth(const GumboOutput& tree, std::string_view source, const ScanLimits& limits,
                      std::vector<CNode>* nodes) {
  struct Frame {
    const GumboNode* node;
    unsigned int next;
    uint64_t kept_depth;  // of the node, or of its nearest ancestor that stays
    bool listed;          // whether the node's children go to `nodes`
  };
  const uint64_t lowest_limit = std::min({DeepestAllowed(limits, ElementKind::kLeaf),
                                          DeepestAllowed(limits, ElementKind::kContent),
                                          DeepestAllowed(limits, ElementKind::kOther)});
  DepthCheck check;
  std::vector<Frame> open{{tree.document, 0, 0, false}};
  bool listing = nodes != nullptr;
  while (!open.empty()) {
    Frame& frame = open.back();
    const GumboVector* children = tree_walk::ChildrenOf(frame.node);
    if (frame.next >= children->length) {
      open.pop_back();
      continue;
    }
    // The walk stalls on each node it reads: the siblings a few places ahead are fetched early.
    constexpr unsigned int kAhead = 4;
    if (frame.next + kAhead < children->length) {
      __builtin_prefetch(tree_walk::ChildAt(children, frame.next + kAhead));
    }
    GumboNode* child = tree_walk::ChildAt(children, frame.next++);
    bool listed = false;
    if (listing && (frame.listed || child == tree.root)) {
      listed = child->type == GUMBO_NODE_ELEMENT;
      if (listed || child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_CDATA) {
        nodes->emplace_back(child);
        nodes->back().SetUserValue(static_cast<uint32_t>(open.size() - 1));
      } else if (child->type > GUMBO_NODE_TEMPLATE) {
        listing = false;  // left to a walk of the caller's, which reports it
        nodes->clear();
      }
    }
    if (child->type != GUMBO_NODE_ELEMENT && child->type != GUMBO_NODE_TEMPLATE) continue;
    const uint64_t parent_depth = frame.kept_depth;
    check.depth = std::max<uint64_t>(check.depth, open.size());
    uint64_t kept_depth = parent_depth + 1;
    // The element's kind, which needs a look at its children, matters only past the lowest limit.
    if (kept_depth > lowest_limit && kept_depth > DeepestAllowed(limits, KindOfElement(child))) {
      std::string_view text = SourceOf(child, source);
      if (!text.empty()) {
        check.ranges.push_back(
            ByteRange{static_cast<size_t>(text.data() - source.data()), text.size()});
        kept_depth = parent_depth;
      }
    }
    open.push_back(Frame{child, 0, kept_depth, listed});
  }
  std::sort(check.ranges.begin(), check.ranges.end(),
            [](const ByteRange& a, const ByteRange& b) { return a.offset < b.offset; });
  check.ranges.erase(
      std::unique(check.ranges.begin(), check.ranges.end(),
                  [](const ByteRange& a, const ByteRange& b) { return a.offset == b.offset; }),
      check.ranges.end());
  return check;
}

}  // namespace GumboQuery
