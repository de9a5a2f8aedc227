#include "tools/template_generator/candidate_group.h"

#include <optional>
#include <utility>

#include "tools/template_generator/difference_selection.h"

namespace web_analysis {
namespace classification {

namespace {

struct Candidate {
  HtmlPtr html;
  Difference difference;
};

// Selects every record's Differences, dropping records with none. A record offers the first
// selected Difference, the one with the most pages; the earliest record wins ties.
std::optional<Candidate> BestCandidate(const Settings& settings,
                                       std::vector<PageDifferences>& records) {
  std::optional<Candidate> best;
  for (auto record = records.begin(); record != records.end();) {
    std::vector<Difference> selection = SelectDifferences(record->differences, settings);
    if (selection.empty()) {
      record = records.erase(record);
      continue;
    }
    if (!best || selection.front().pages.size() > best->difference.pages.size()) {
      best = Candidate{record->html, std::move(selection.front())};
    }
    ++record;
  }
  return best;
}

size_t SpanCount(const CandidateGroup& group) {
  return group.attributePositions.size() + group.textPositions.size();
}

bool GroupBefore(const CandidateGroup& left, const CandidateGroup& right) {
  if (left.pages.size() != right.pages.size()) return left.pages.size() > right.pages.size();
  if (SpanCount(left) != SpanCount(right)) return SpanCount(left) < SpanCount(right);
  return left.html->hash < right.html->hash;
}

}  // namespace

void MergeCandidates(const Settings& settings, std::vector<PageDifferences>& records,
                     CandidateGroups& out) {
  while (true) {
    std::optional<Candidate> best = BestCandidate(settings, records);
    if (!best || best->difference.pages.size() + 1 < settings.minHtmlsAtGroup) break;
    CandidateGroup group{best->html, std::move(best->difference.attributePositions),
                         std::move(best->difference.textPositions),
                         std::move(best->difference.pages)};
    group.pages.insert(group.html);
    for (PageDifferences& record : records) {
      for (Difference& difference : record.differences) RemovePages(group.pages, difference.pages);
    }
    out.push_back(std::move(group));
  }
  out.sort(GroupBefore);  // stable
}

}  // namespace classification
}  // namespace web_analysis
