// The plain selection that MergeDifferenceItems and MergeCandidates replace, kept as the
// reference of their differential test and benchmark: MergeItems asking AbsorbDifference of
// every two items and MergeDifferences of every pair, and candidate passes that select every
// record's Differences anew. Free functions without state, on the caller's thread.
#ifndef TOOLS_TEMPLATE_GENERATOR_TESTING_PLAIN_SELECTION_H_
#define TOOLS_TEMPLATE_GENERATOR_TESTING_PLAIN_SELECTION_H_

#include <vector>

#include "tools/template_generator/candidate_group.h"
#include "tools/template_generator/difference.h"
#include "tools/template_generator/settings.h"

namespace template_generator_testing {

std::vector<web_analysis::classification::Difference> PlainMerge(
    const std::vector<web_analysis::classification::Difference>& items,
    const web_analysis::classification::Settings& settings);

void PlainMergeCandidates(const web_analysis::classification::Settings& settings,
                          std::vector<web_analysis::classification::PageDifferences>& records,
                          web_analysis::classification::CandidateGroups& out);

}  // namespace template_generator_testing

#endif  // TOOLS_TEMPLATE_GENERATOR_TESTING_PLAIN_SELECTION_H_
