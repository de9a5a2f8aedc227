// The choice of Differences for one reference page: Differences whose spans another one
// holds give it their pages, Differences that fit together within the span limits are merged,
// and a greedy pass takes the ones with the most pages so that no page is chosen twice. Free
// functions without state; any thread may call them on values it holds.
#ifndef TOOLS_TEMPLATE_GENERATOR_DIFFERENCE_SELECTION_H_
#define TOOLS_TEMPLATE_GENERATOR_DIFFERENCE_SELECTION_H_

#include <vector>

#include "tools/template_generator/difference.h"
#include "tools/template_generator/settings.h"

namespace web_analysis {
namespace classification {

// True when every span of `second` appears in `first` (both span lists, compared by start and
// end by an ordered walk over the lists as stored); then `first`'s pages are added to
// `second`'s.
bool AbsorbDifference(const Difference& first, Difference& second);

// `out` becomes `second` plus the spans of `first` it lacks, both lists sorted, plus the pages
// of `first`; `out` is another object than both. False, `out` to be dropped, when a list then holds
// more spans than `maxAttributePositions` or `maxTextPositions`.
bool MergeDifferences(const Difference& first, const Difference& second, Difference& out,
                      const Settings& settings);

// The result of MergeItems (differences, AbsorbDifference, MergeDifferences bound to
// `settings`), in one sort and one merge walk per two items in place of a copy per merge
// attempt: the absorb phase groups equal span lists and copies only the items it leaves, and a
// merge result is built only when its span counts are new. The result depends on the pages only
// through the page sets it carries: every result's pages are the union of some items' pages, so
// removing pages from the items and merging again gives the same Differences less those pages.
std::vector<Difference> MergeDifferenceItems(const std::vector<Difference>& differences,
                                             const Settings& settings);

// MergeDifferenceItems, then SelectGreedy. `differences` is not changed.
std::vector<Difference> SelectDifferences(const std::vector<Difference>& differences,
                                          const Settings& settings);

// Repeatedly takes the candidate with the most pages (then the most spans) and removes its
// pages from the others, until none is left or the best has no page. The chosen Differences,
// in the order chosen, share no page.
std::vector<Difference> SelectGreedy(std::vector<Difference> candidates);

// The Difference SelectGreedy chooses first among `candidates`: the last one of the most pages
// and, among those, the most spans. Null when there is none or it has no page.
const Difference* FirstGreedyChoice(const std::vector<Difference>& candidates);

}  // namespace classification
}  // namespace web_analysis

#endif  // TOOLS_TEMPLATE_GENERATOR_DIFFERENCE_SELECTION_H_
