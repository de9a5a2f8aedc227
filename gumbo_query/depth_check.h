// The backstop behind the nesting pre-scan: measures how deep a parsed tree really nests and,
// when it nests past the depth limits, finds the source text to blank so that a parse of the
// blanked text attaches those elements higher up: the start tags of the elements past their
// limit (which also drops every clone gumbo made of them), or the end tag that made one. The
// same walk can list the nodes of the root element's subtree, so that no caller walks the tree
// again for them. The walk is iterative. Pure function over a tree the caller holds; any thread.
#ifndef GUMBO_QUERY_DEPTH_CHECK_H_
#define GUMBO_QUERY_DEPTH_CHECK_H_

#include <gumbo.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "gumbo_query/nesting_scan.h"
#include "gumbo_query/node.h"

namespace GumboQuery {

struct DepthCheck {
  uint64_t depth = 0;             // the deepest element or template (the html element is 1)
  std::vector<ByteRange> ranges;  // in page order, without duplicates
};

// `source` is the text `tree` was parsed from. With `nodes`, also appends the root element and,
// in pre-order, the elements, texts and CDATA nodes below it, each with its depth below the root
// as its caller value; the walk lists no node inside a template, nor the template itself. A node
// of a kind gumbo does not make leaves `nodes` empty.
DepthCheck CheckDepth(const GumboOutput& tree, std::string_view source, const ScanLimits& limits,
                      std::vector<CNode>* nodes = nullptr);

}  // namespace GumboQuery

#endif  // GUMBO_QUERY_DEPTH_CHECK_H_
