// The nesting pre-scan against the reference copy of it in testing/: for any bytes, under the
// document's limits and under small ones that make it blank often, both must give the same
// ranges and model depth. The first byte picks the limits and the mode.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "gumbo_query/document.h"
#include "gumbo_query/nesting_scan.h"
#include "testing/gumbo_query/reference_nesting_scan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using GumboQuery::ScanLimits;
  using GumboQuery::ScanMode;
  if (size == 0) return 0;
  static const ScanLimits kLimits[] = {GumboQuery::CDocument::kLimits, ScanLimits{24, 4, 1000},
                                       ScanLimits{12, 3, 2, 4000, 1}};
  const ScanLimits& limits = kLimits[data[0] % 3];
  const auto mode = static_cast<ScanMode>(data[0] / 3 % 3);
  const std::string_view html(reinterpret_cast<const char*>(data) + 1, size - 1);
  const GumboQuery::BlankingPlan plan = GumboQuery::PlanBlanking(html, limits, mode);
  const GumboQuery::BlankingPlan expected = GumboQuery::reference::PlanBlanking(html, limits, mode);
  bool same =
      plan.model_depth == expected.model_depth && plan.ranges.size() == expected.ranges.size();
  for (size_t i = 0; same && i < plan.ranges.size(); ++i) {
    same = plan.ranges[i].offset == expected.ranges[i].offset &&
           plan.ranges[i].length == expected.ranges[i].length;
  }
  if (!same) std::abort();
  return 0;
}
