// The backstop behind the nesting pre-scan: measures how deep a parsed tree really nests and,
// when it nests past the depth limits, finds the source text to blank so that a parse of the
// blanked text attaches those elements higher up: the start tags of the elements past their
// limit (which also drops every clone gumbo made of them), or the end tag that made one. The
// walk is iterative. Pure function over a tree the caller holds; any thread.
#ifndef GUMBO_QUERY_DEPTH_CHECK_H_
#define GUMBO_QUERY_DEPTH_CHECK_H_

#include <gumbo.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "gumbo_query/nesting_scan.h"

namespace GumboQuery {

struct DepthCheck {
  uint64_t depth = 0;             // the deepest element or template (the html element is 1)
  std::vector<ByteRange> ranges;  // in page order, without duplicates
};

// `source` is the text `tree` was parsed from.
DepthCheck CheckDepth(const GumboOutput& tree, std::string_view source, const ScanLimits& limits);

}  // namespace GumboQuery

#endif  // GUMBO_QUERY_DEPTH_CHECK_H_
