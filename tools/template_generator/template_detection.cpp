/*
 * Compares each page with every other one and hands the collected differences to the merge. Both
 * directions of a pair are run, so 3 pages take 6 comparisons and the work grows with the square
 * of the page count.
 */
#include "tools/template_generator/template_detection.h"

#include <utility>

#include "tools/template_generator/node_comparison.h"
#include "tools/template_generator/run_trace.h"

namespace web_analysis {
namespace classification {

namespace {

// The Differences of page i towards every other page.
PageDifferences ComparePage(const Settings& settings, const std::vector<HtmlPtr>& pages, size_t i) {
  PageDifferences record{pages[i], {}};
  for (size_t j = 0; j < pages.size(); ++j) {
    if (j == i) continue;
    // A fresh object for each pair, because AppendDifference is given the previous one as an
    // rvalue.
    NodeComparison comparison;
    CompareNodeLists(settings, pages[i]->nodes, pages[j]->nodes, comparison);
    AppendDifference(settings, std::move(comparison), pages[j], record.differences);
  }
  return record;
}

}  // namespace

void DetectTemplates(const Settings& settings, const std::vector<HtmlPtr>& pages,
                     CandidateGroups& out, const std::shared_ptr<ml::ITracer2>& tracer) {
  Trace(tracer, kProgress, "Templates detection...");
  std::vector<PageDifferences> records;
  records.reserve(pages.size());
  for (size_t i = 0; i < pages.size(); ++i) records.push_back(ComparePage(settings, pages, i));
  // Merging waits until every page has its record, in the order of `pages`.
  MergeCandidates(settings, records, out);
}

}  // namespace classification
}  // namespace web_analysis
