// Linear pre-scan of an HTML text that estimates how deep gumbo's stack of open elements will
// grow, how much work its scope checks will cost and how many attributes one tag has. gumbo's
// tree construction is quadratic in nesting depth (and its duplicate-attribute check in the
// attributes of a tag), so a CDocument refuses pages above fixed limits before parsing them.
// The model keeps the implied-end rules real pages rely on and the tokenizer's text states;
// where gumbo's rules are hard to follow it keeps elements open, so that it errs deep. Pure
// function; any thread.
#ifndef GUMBO_QUERY_NESTING_SCAN_H_
#define GUMBO_QUERY_NESTING_SCAN_H_

#include <cstdint>
#include <string_view>

namespace GumboQuery {

struct NestingEstimate {
  uint64_t max_depth = 0;       // deepest stack of open elements, plus formatting to reopen
  uint64_t work = 0;            // sum of that depth over every tag
  uint64_t max_attributes = 0;  // most attributes written in one start tag
};

// The scan stops early (with the figures so far) once one of them is exceeded.
struct NestingLimits {
  uint64_t max_depth = UINT64_MAX;
  uint64_t max_work = UINT64_MAX;
  uint64_t max_attributes = UINT64_MAX;
};

NestingEstimate EstimateNesting(std::string_view html, const NestingLimits& limits = {});

}  // namespace GumboQuery

#endif  // GUMBO_QUERY_NESTING_SCAN_H_
