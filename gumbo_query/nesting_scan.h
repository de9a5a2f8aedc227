// Linear pre-scan of an HTML text that estimates how deep gumbo's stack of open elements will
// grow and how much work its scope checks will cost. gumbo's tree construction is quadratic in
// nesting depth, so a CDocument refuses pages above fixed limits before parsing them. The model
// follows the tree-construction rules that pop or keep elements, erring on the deep side.
// Pure function; any thread.
#ifndef GUMBO_QUERY_NESTING_SCAN_H_
#define GUMBO_QUERY_NESTING_SCAN_H_

#include <cstdint>
#include <string_view>

namespace GumboQuery {

struct NestingEstimate {
  uint64_t max_depth = 0;  // deepest stack of open elements, plus detached formatting elements
  uint64_t work = 0;       // sum of that depth over every tag
  // A construct that stops the installed gumbo on an internal assertion (the whole process with
  // it): a CDATA section right inside an svg or math integration point, or in svg or math that
  // gumbo moved out of a table (no cell or caption open); table markup while an html select is
  // open below an svg or math element named "select", or an html select closed in a table
  // while such an element is open.
  bool breaks_parser = false;
};

// Stops early (with the figures so far) once `max_depth` or `max_work` is exceeded.
NestingEstimate EstimateNesting(std::string_view html, uint64_t max_depth = UINT64_MAX,
                                uint64_t max_work = UINT64_MAX);

}  // namespace GumboQuery

#endif  // GUMBO_QUERY_NESTING_SCAN_H_
