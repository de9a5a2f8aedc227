#include "tools/template_generator/candidate_group.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "tools/template_generator/difference_selection.h"

namespace web_analysis {
namespace classification {

namespace {

// The merged Differences of one record (MergeDifferenceItems), made once. The merge looks at
// spans only, so taking a group's pages from these gives what merging the record's Differences
// without those pages would give: a pass needs no merge of its own.
using Choices = std::vector<Difference>;

struct Candidate {
  size_t record;
  const Difference* difference;  // into the record's choices
};

// The record whose first greedy choice has the most pages, the earliest record winning ties.
// Records with nothing left to choose are removed, from both lists.
std::optional<Candidate> BestCandidate(std::vector<PageDifferences>& records,
                                       std::vector<Choices>& choices) {
  std::optional<Candidate> best;
  size_t kept = 0;
  for (size_t i = 0; i < choices.size(); ++i) {
    const Difference* choice = FirstGreedyChoice(choices[i]);
    if (choice == nullptr) continue;
    if (kept != i) {
      records[kept] = std::move(records[i]);
      choices[kept] = std::move(choices[i]);  // takes the buffer `choice` points into along
    }
    if (!best || choice->pages.size() > best->difference->pages.size()) {
      best = Candidate{kept, choice};
    }
    ++kept;
  }
  records.resize(kept);
  choices.resize(kept);
  return best;
}

// Takes the pages from every choice; a choice left without pages can never be chosen and goes.
void TakePages(const HtmlSet& pages, std::vector<Choices>& choices) {
  for (Choices& record : choices) {
    for (Difference& difference : record) RemovePages(pages, difference.pages);
    record.erase(std::remove_if(record.begin(), record.end(),
                                [](const Difference& d) { return d.pages.empty(); }),
                 record.end());
  }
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
  std::vector<Choices> choices;
  choices.reserve(records.size());
  for (const PageDifferences& record : records) {
    choices.push_back(MergeDifferenceItems(record.differences, settings));
  }
  HtmlSet taken;
  while (true) {
    const std::optional<Candidate> best = BestCandidate(records, choices);
    if (!best || best->difference->pages.size() + 1 < settings.minHtmlsAtGroup) break;
    CandidateGroup group{records[best->record].html, best->difference->attributePositions,
                         best->difference->textPositions, best->difference->pages};
    group.pages.insert(group.html);
    TakePages(group.pages, choices);
    AddPages(group.pages, taken);
    out.push_back(std::move(group));
  }
  // The records left lose the grouped pages as well.
  for (PageDifferences& record : records) {
    for (Difference& difference : record.differences) RemovePages(taken, difference.pages);
  }
  out.sort(GroupBefore);  // stable
}

}  // namespace classification
}  // namespace web_analysis
