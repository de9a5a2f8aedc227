// VariationGroup: the pages that differ from one reference page by one change list of their
// relative node keys, named by their index in the page list. A plain record of the grouping;
// it belongs to the caller's thread.
#ifndef TOOLS_TEMPLATE_GENERATOR_VARIATION_GROUP_H_
#define TOOLS_TEMPLATE_GENERATOR_VARIATION_GROUP_H_

#include <cstdint>
#include <set>
#include <vector>

#include "tools/template_generator/string_diff.h"

namespace web_analysis {
namespace classification {

struct VariationGroup {
  // Index of the reference page.
  uint64_t page = 0;
  // Indexes of the pages that differ from the reference page by `changes`.
  std::set<uint64_t> pages;
  // From the reference page's keys to the other page's.
  std::vector<strings::Change> changes;
  // Valid once countersReady is set.
  strings::Counters counters;
  bool countersReady = false;
};

// Orders groups by their number of changes.
struct VariationGroupLess {
  bool operator()(const VariationGroup& left, const VariationGroup& right) const {
    return left.changes.size() < right.changes.size();
  }
};

// Variation groups are never absorbed nor merged: both answer false and change nothing.
bool AbsorbVariationGroup(const VariationGroup& first, const VariationGroup& second);
bool MergeVariationGroups(const VariationGroup& first, const VariationGroup& second,
                          VariationGroup& out, const strings::Counters& limits);

}  // namespace classification
}  // namespace web_analysis

#endif  // TOOLS_TEMPLATE_GENERATOR_VARIATION_GROUP_H_
