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

// One group per ordered pair of pages whose change list stays within the limits.
std::vector<VariationGroup> MakeVariationGroups(const std::vector<HtmlPtr>& pages,
                                                const strings::Counters& limits) {
  std::vector<strings::Keys> sequences;
  sequences.reserve(pages.size());
  for (const HtmlPtr& page : pages) sequences.push_back(RelativeNodeKeys(page->nodes));
  std::vector<PairDiff> pairs = DiffAllPairs(sequences);
  std::vector<VariationGroup> groups;
  for (PairDiff& pair : pairs) {
    const strings::Counters counters = pair.GetCounters();
    if (!strings::IsWithin(counters, limits)) continue;
    groups.push_back(
        VariationGroup{pair.first, {pair.second}, std::move(pair.changes), counters, true});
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
  // Variation groups are never absorbed nor merged, so their merge pass comes down to its
  // stable sort; running the pass would ask both predicates of every two of the n(n-1) groups.
  std::vector<VariationGroup> groups = MakeVariationGroups(pages, limits);
  std::stable_sort(groups.begin(), groups.end(), VariationGroupLess());
  std::vector<PageDifferences> records(pages.size());
  for (const VariationGroup& group : groups) {
    CompareGroup(settings, pages, group, records[group.page]);
  }
  MergeCandidates(settings, records, out);
}

}  // namespace classification
}  // namespace web_analysis
