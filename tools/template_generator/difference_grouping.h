// Grouping by differences: pages whose relative node keys differ within the limits are paired
// as variation groups, the nodes they have in common are compared, and the Differences found
// per reference page go to MergeCandidates. Offline, on the caller's thread.
#ifndef TOOLS_TEMPLATE_GENERATOR_DIFFERENCE_GROUPING_H_
#define TOOLS_TEMPLATE_GENERATOR_DIFFERENCE_GROUPING_H_

#include <vector>

#include "tools/template_generator/candidate_group.h"
#include "tools/template_generator/html.h"
#include "tools/template_generator/settings.h"
#include "tools/template_generator/string_diff.h"

namespace web_analysis {
namespace classification {

// Appends the chosen groups to `out`; the pages are not changed. `limits` bounds every counter
// of a pair's change list. A node comparison that throws passes out, nothing appended. Work
// grows with the square of the number of pages.
void GroupByDifferences(const Settings& settings, const strings::Counters& limits,
                        const std::vector<HtmlPtr>& pages, CandidateGroups& out);

}  // namespace classification
}  // namespace web_analysis

#endif  // TOOLS_TEMPLATE_GENERATOR_DIFFERENCE_GROUPING_H_
