/*
 * Greedy grouping in its simplest form. Each pass merges and selects every record's Differences
 * from scratch, turns the largest selection into a group and erases that group's pages from all
 * records, which shrinks what the next pass can select. The passes end when the best candidate is
 * too small, and then the whole output list is sorted.
 */
#include "tools/template_generator/testing/plain_selection.h"

#include <boost/bind/bind.hpp>
#include <optional>
#include <utility>

#include "tools/template_generator/difference_selection.h"
#include "tools/template_generator/merge_items.h"

namespace template_generator_testing {

using namespace web_analysis::classification;  // NOLINT

std::vector<Difference> PlainMerge(const std::vector<Difference>& items, const Settings& settings) {
  using namespace boost::placeholders;  // NOLINT
  return MergeItems(items, &AbsorbDifference, boost::bind(&MergeDifferences, _1, _2, _3, settings));
}

// Uses up records: entries with nothing to select are removed and the others lose pages. Groups
// already in out stay and are sorted together with the new ones.
void PlainMergeCandidates(const Settings& settings, std::vector<PageDifferences>& records,
                          CandidateGroups& out) {
  while (true) {
    std::optional<std::pair<HtmlPtr, Difference>> best;
    for (auto record = records.begin(); record != records.end();) {
      std::vector<Difference> selection = SelectGreedy(PlainMerge(record->differences, settings));
      if (selection.empty()) {
        record = records.erase(record);
        continue;
      }
      // The strict comparison lets the earlier record win a tie.
      if (!best || selection.front().pages.size() > best->second.pages.size()) {
        best.emplace(record->html, std::move(selection.front()));
      }
      ++record;
    }
    // The 1 counts the reference page, inserted below: with a minimum of 3, a selection of two
    // pages is enough.
    if (!best || best->second.pages.size() + 1 < settings.minHtmlsAtGroup) break;
    CandidateGroup group{best->first, best->second.attributePositions, best->second.textPositions,
                         best->second.pages};
    group.pages.insert(group.html);
    // Only the Differences lose these pages. A record whose own page was taken stays and can be
    // the reference of a later group.
    for (PageDifferences& record : records) {
      for (Difference& difference : record.differences) {
        for (const HtmlPtr& page : group.pages) difference.pages.erase(page);
      }
    }
    out.push_back(std::move(group));
  }
  out.sort([](const CandidateGroup& left, const CandidateGroup& right) {
    const size_t leftSpans = left.attributePositions.size() + left.textPositions.size();
    const size_t rightSpans = right.attributePositions.size() + right.textPositions.size();
    if (left.pages.size() != right.pages.size()) return left.pages.size() > right.pages.size();
    if (leftSpans != rightSpans) return leftSpans < rightSpans;
    return left.html->hash < right.html->hash;
  });
}

}  // namespace template_generator_testing
