// MergeItems: the sort-absorb-merge pass over variation groups or Differences. The items are
// sorted by their key, every item absorbed by a later one is removed, and every item that
// merges with a later item or an earlier merge result is removed, its merge results kept in
// an ordered set of unique keys. The choice of Differences runs MergeDifferenceItems
// (difference_selection.h), which gives the result of this pass with AbsorbDifference and
// MergeDifferences without asking them of every two items. Free functions without state; any
// thread may call them on values it holds.
#ifndef TOOLS_TEMPLATE_GENERATOR_MERGE_ITEMS_H_
#define TOOLS_TEMPLATE_GENERATOR_MERGE_ITEMS_H_

#include <boost/function.hpp>
#include <vector>

#include "tools/template_generator/difference.h"
#include "tools/template_generator/variation_group.h"

namespace web_analysis {
namespace classification {

// absorb (item, later item): true removes the first; it may change both.
// merge (item, other, out): true keeps `out`, which starts empty, as a merge result.
using AbsorbVariationGroupFunction = boost::function<bool(VariationGroup&, VariationGroup&)>;
using MergeVariationGroupsFunction =
    boost::function<bool(const VariationGroup&, const VariationGroup&, VariationGroup&)>;
using AbsorbDifferenceFunction = boost::function<bool(Difference&, Difference&)>;
using MergeDifferencesFunction =
    boost::function<bool(const Difference&, const Difference&, Difference&)>;

// The items left, in sorted order, then the merge results in ascending key order. Sorts are
// stable, so items of equal keys keep their order. An empty predicate throws
// boost::bad_function_call once it is called.
std::vector<VariationGroup> MergeItems(std::vector<VariationGroup> items,
                                       const AbsorbVariationGroupFunction& absorb,
                                       const MergeVariationGroupsFunction& merge);
std::vector<Difference> MergeItems(std::vector<Difference> items,
                                   const AbsorbDifferenceFunction& absorb,
                                   const MergeDifferencesFunction& merge);

}  // namespace classification
}  // namespace web_analysis

#endif  // TOOLS_TEMPLATE_GENERATOR_MERGE_ITEMS_H_
