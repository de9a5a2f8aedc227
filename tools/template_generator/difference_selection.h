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

// MergeItems with AbsorbDifference and MergeDifferences, then SelectGreedy. `differences` is
// not changed.
std::vector<Difference> SelectDifferences(const std::vector<Difference>& differences,
                                          const Settings& settings);

// Repeatedly takes the candidate with the most pages (then the most spans) and removes its
// pages from the others, until none is left or the best has no page. The chosen Differences,
// in the order chosen, share no page.
std::vector<Difference> SelectGreedy(std::vector<Difference> candidates);

}  // namespace classification
}  // namespace web_analysis

#endif  // TOOLS_TEMPLATE_GENERATOR_DIFFERENCE_SELECTION_H_
