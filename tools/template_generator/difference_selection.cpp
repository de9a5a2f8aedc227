#include "tools/template_generator/difference_selection.h"

#include <algorithm>
#include <boost/bind/bind.hpp>
#include <utility>

#include "tools/template_generator/merge_items.h"

namespace web_analysis {
namespace classification {

namespace {

// Spans compared by (start, end) only.
bool Less(const Position& left, const Position& right) { return left < right; }

// The ordered inclusion walk over both lists as they are stored.
bool Includes(const std::vector<Position>& first, const std::vector<Position>& second) {
  size_t i = 0;
  size_t k = 0;
  while (true) {
    if (k == second.size()) return true;
    if (i == first.size()) return false;
    if (Less(second[k], first[i])) return false;
    if (Less(first[i], second[k])) {
      ++i;
    } else {
      ++i;
      ++k;
    }
  }
}

// Appends the spans of `first` that the ordered difference walk does not find in `second`.
void AppendMissing(const std::vector<Position>& first, const std::vector<Position>& second,
                   std::vector<Position>& out) {
  size_t i = 0;
  size_t k = 0;
  while (i < first.size()) {
    if (k == second.size()) {
      out.insert(out.end(), first.begin() + static_cast<std::ptrdiff_t>(i), first.end());
      return;
    }
    if (Less(first[i], second[k])) {
      out.push_back(first[i++]);
    } else if (Less(second[k], first[i])) {
      ++k;
    } else {
      ++i;
      ++k;
    }
  }
}

size_t SpanCount(const Difference& difference) {
  return difference.attributePositions.size() + difference.textPositions.size();
}

bool GreedyLess(const Difference& left, const Difference& right) {
  if (left.pages.size() != right.pages.size()) return left.pages.size() < right.pages.size();
  return SpanCount(left) < SpanCount(right);
}

}  // namespace

bool AbsorbDifference(const Difference& first, Difference& second) {
  if (!Includes(first.attributePositions, second.attributePositions)) return false;
  if (!Includes(first.textPositions, second.textPositions)) return false;
  AddPages(first.pages, second.pages);
  return true;
}

bool MergeDifferences(const Difference& first, const Difference& second, Difference& out,
                      const Settings& settings) {
  out = second;
  AppendMissing(first.attributePositions, second.attributePositions, out.attributePositions);
  if (out.attributePositions.size() > settings.maxAttributePositions) return false;
  AppendMissing(first.textPositions, second.textPositions, out.textPositions);
  if (out.textPositions.size() > settings.maxTextPositions) return false;
  std::stable_sort(out.attributePositions.begin(), out.attributePositions.end(), Less);
  std::stable_sort(out.textPositions.begin(), out.textPositions.end(), Less);
  AddPages(first.pages, out.pages);
  return true;
}

std::vector<Difference> SelectDifferences(const std::vector<Difference>& differences,
                                          const Settings& settings) {
  using namespace boost::placeholders;  // NOLINT
  const MergeDifferencesFunction merge = boost::bind(&MergeDifferences, _1, _2, _3, settings);
  return SelectGreedy(MergeItems(differences, &AbsorbDifference, merge));
}

std::vector<Difference> SelectGreedy(std::vector<Difference> candidates) {
  std::vector<Difference> chosen;
  while (!candidates.empty()) {
    std::stable_sort(candidates.begin(), candidates.end(), GreedyLess);
    if (candidates.back().pages.empty()) break;
    chosen.push_back(std::move(candidates.back()));
    candidates.pop_back();
    for (Difference& candidate : candidates) RemovePages(chosen.back().pages, candidate.pages);
  }
  return chosen;
}

}  // namespace classification
}  // namespace web_analysis
