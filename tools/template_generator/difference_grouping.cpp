#include "tools/template_generator/difference_grouping.h"

#include <algorithm>
#include <utility>

#include "tools/template_generator/node_comparison.h"
#include "tools/template_generator/pair_diff.h"
#include "tools/template_generator/variation_group.h"
#include "web_analysis/classification/node_keys.h"

namespace web_analysis {
namespace classification {

namespace {

// One group per page j whose change list from page `reference` stays within the limits, by j.
std::vector<VariationGroup> VariationGroupsOf(uint64_t reference,
                                              const std::vector<strings::Keys>& sequences,
                                              const strings::Counters& limits) {
  std::vector<VariationGroup> groups;
  for (uint64_t j = 0; j < sequences.size(); ++j) {
    if (j == reference) continue;
    PairDiff pair{reference, j, strings::Diff(sequences[reference], sequences[j]), {}, false};
    const strings::Counters counters = pair.GetCounters();
    if (!strings::IsWithin(counters, limits)) continue;
    groups.push_back(VariationGroup{reference, {j}, std::move(pair.changes), counters, true});
  }
  return groups;
}

// The reference page's Differences towards each page of the group.
void CompareGroup(const Settings& settings, const std::vector<HtmlPtr>& pages,
                  const VariationGroup& group, PageDifferences& record) {
  const HtmlPtr& reference = pages[group.page];
  record.html = reference;
  for (uint64_t j : group.pages) {
    NodeComparison comparison;
    CompareCommonRuns(settings, reference->nodes, pages[j]->nodes, group.changes, comparison);
    AppendDifference(settings, std::move(comparison), pages[j], record.differences);
  }
}

}  // namespace

void GroupByDifferences(const Settings& settings, const strings::Counters& limits,
                        const std::vector<HtmlPtr>& pages, CandidateGroups& out) {
  std::vector<strings::Keys> sequences;
  sequences.reserve(pages.size());
  for (const HtmlPtr& page : pages) sequences.push_back(RelativeNodeKeys(page->nodes));
  // Variation groups are never absorbed nor merged, so their merge pass comes down to its
  // stable sort by the number of changes. A record takes only its own page's groups, in that
  // order, so the pairs of one reference page at a time give every record its Differences in
  // the order of the whole sort, and no more than one page's change lists are kept.
  std::vector<PageDifferences> records(pages.size());
  for (uint64_t i = 0; i < pages.size(); ++i) {
    std::vector<VariationGroup> groups = VariationGroupsOf(i, sequences, limits);
    std::stable_sort(groups.begin(), groups.end(), VariationGroupLess());
    for (const VariationGroup& group : groups) CompareGroup(settings, pages, group, records[i]);
  }
  MergeCandidates(settings, records, out);
}

}  // namespace classification
}  // namespace web_analysis
