#include "tools/template_generator/merge_items.h"

#include <algorithm>
#include <set>
#include <utility>

namespace web_analysis {
namespace classification {

namespace {

// Removes every item that absorb says a later item takes over. Every later item is asked,
// even after a true answer, since absorbing may change it.
template <typename Item, typename Absorb>
void AbsorbPhase(std::vector<Item>& items, const Absorb& absorb) {
  for (size_t i = 0; i < items.size();) {
    bool absorbed = false;
    for (size_t k = i + 1; k < items.size(); ++k) {
      if (absorb(items[i], items[k])) absorbed = true;
    }
    if (absorbed) {
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

// Tries `merge` (item, other) with a fresh out item; keeps the result in `results`.
template <typename Item, typename Less, typename Merge>
bool TryMerge(const Item& item, const Item& other, const Merge& merge,
              std::set<Item, Less>& results) {
  Item out;
  if (!merge(item, other, out)) return false;
  results.insert(std::move(out));
  return true;
}

// Removes every item that merges with a later item or with an earlier result; the results
// gather in `merged`, one per key.
template <typename Item, typename Less, typename Merge>
void MergePhase(std::vector<Item>& items, const Merge& merge, std::set<Item, Less>& merged) {
  for (size_t i = 0; i < items.size();) {
    std::set<Item, Less> fresh;
    bool any = false;
    for (size_t k = i + 1; k < items.size(); ++k) {
      if (TryMerge(items[i], items[k], merge, fresh)) any = true;
    }
    for (const Item& result : merged) {
      if (TryMerge(items[i], result, merge, fresh)) any = true;
    }
    if (any) {
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
    merged.merge(fresh);  // keys already there stay out
  }
}

template <typename Item, typename Less, typename Absorb, typename Merge>
std::vector<Item> MergeItemsBy(std::vector<Item> items, const Absorb& absorb, const Merge& merge) {
  std::stable_sort(items.begin(), items.end(), Less());
  AbsorbPhase(items, absorb);
  std::set<Item, Less> merged;
  MergePhase(items, merge, merged);
  while (!merged.empty()) items.push_back(std::move(merged.extract(merged.begin()).value()));
  return items;
}

}  // namespace

std::vector<VariationGroup> MergeItems(std::vector<VariationGroup> items,
                                       const AbsorbVariationGroupFunction& absorb,
                                       const MergeVariationGroupsFunction& merge) {
  return MergeItemsBy<VariationGroup, VariationGroupLess>(std::move(items), absorb, merge);
}

std::vector<Difference> MergeItems(std::vector<Difference> items,
                                   const AbsorbDifferenceFunction& absorb,
                                   const MergeDifferencesFunction& merge) {
  return MergeItemsBy<Difference, DifferenceLess>(std::move(items), absorb, merge);
}

}  // namespace classification
}  // namespace web_analysis
