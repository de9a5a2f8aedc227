#include "tools/template_generator/difference_selection.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <utility>

namespace web_analysis {
namespace classification {

namespace {

// Removes the items whose flag is set, keeping the order of the others.
void RemoveMarked(const std::vector<bool>& marked, std::vector<Difference>& items) {
  size_t kept = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    if (marked[i]) continue;
    if (kept != i) items[kept] = std::move(items[i]);
    ++kept;
  }
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(kept), items.end());
}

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

// Hands `emit` the spans of `first` that the ordered difference walk does not find in
// `second`, in the first list's order.
template <typename Emit>
void ForEachMissing(const std::vector<Position>& first, const std::vector<Position>& second,
                    Emit&& emit) {
  size_t i = 0;
  size_t k = 0;
  while (i < first.size()) {
    if (k == second.size()) {
      for (; i < first.size(); ++i) emit(first[i]);
      return;
    }
    if (Less(first[i], second[k])) {
      emit(first[i++]);
    } else if (Less(second[k], first[i])) {
      ++k;
    } else {
      ++i;
      ++k;
    }
  }
}

void AppendMissing(const std::vector<Position>& first, const std::vector<Position>& second,
                   std::vector<Position>& out) {
  ForEachMissing(first, second, [&](const Position& span) { out.push_back(span); });
}

size_t CountMissing(const std::vector<Position>& first, const std::vector<Position>& second) {
  size_t count = 0;
  ForEachMissing(first, second, [&](const Position&) { ++count; });
  return count;
}

// The key of DifferenceLess: numbers of attribute spans and of text spans.
using SpanCounts = std::pair<size_t, size_t>;

// Whether MergeDifferences (first, second) answers true, with the span counts of its `out`;
// nothing is copied.
bool MergeFits(const Difference& first, const Difference& second, const Settings& settings,
               SpanCounts& counts) {
  counts.first = second.attributePositions.size() +
                 CountMissing(first.attributePositions, second.attributePositions);
  if (counts.first > settings.maxAttributePositions) return false;
  counts.second =
      second.textPositions.size() + CountMissing(first.textPositions, second.textPositions);
  return counts.second <= settings.maxTextPositions;
}

// Orders Differences by their span lists (start and end of each span, in stored order): two
// compare equal exactly when AbsorbDifference takes either for the other.
struct SpanListsLess {
  bool operator()(const Difference* left, const Difference* right) const {
    return std::tie(left->attributePositions, left->textPositions) <
           std::tie(right->attributePositions, right->textPositions);
  }
};

// The absorb phase over the items in sorted order, giving the items left. AbsorbDifference
// (item, later item) needs every span of the later item in the earlier, so no more spans in
// either list, while the sort gives the later item at least as many: it answers true exactly
// for equal span lists. So of every set of equal span lists only the last item is left, with
// the pages of the others added in their order; only those items are copied.
std::vector<Difference> AbsorbEqualSpanLists(const std::vector<const Difference*>& sorted) {
  std::map<const Difference*, size_t, SpanListsLess> last;
  for (size_t i = 0; i < sorted.size(); ++i) last[sorted[i]] = i;
  std::vector<size_t> survivorOf(sorted.size());
  std::vector<size_t> slotOf(sorted.size());
  std::vector<Difference> left;
  for (size_t i = 0; i < sorted.size(); ++i) {
    survivorOf[i] = last.at(sorted[i]);
    if (survivorOf[i] != i) continue;
    slotOf[i] = left.size();
    left.push_back(*sorted[i]);
  }
  for (size_t i = 0; i < sorted.size(); ++i) {
    if (survivorOf[i] != i) AddPages(sorted[i]->pages, left[slotOf[survivorOf[i]]].pages);
  }
  return left;
}

// The spans of the Differences of one merge phase as bits, for a phase whose span lists are
// all in order without repeats. The ordered walks are then set operations: a merge's span
// counts are those of the union of its two lists, and the union, what the merge makes, is in
// order without repeats again.
class SpanBits {
 public:
  using Set = std::vector<uint64_t>;  // the attribute spans' words, then the text spans'

  // Nothing when a list is out of order or repeats a span.
  static std::optional<SpanBits> For(const std::vector<Difference>& items) {
    SpanBits bits;
    for (const Difference& item : items) {
      if (!Ordered(item.attributePositions) || !Ordered(item.textPositions)) return std::nullopt;
      for (const Position& span : item.attributePositions) bits.m_attributes.emplace(Key(span), 0);
      for (const Position& span : item.textPositions) bits.m_texts.emplace(Key(span), 0);
    }
    size_t bit = 0;
    for (auto& [key, index] : bits.m_attributes) index = bit++;
    bits.m_attributeWords = Words(bit);
    bit = bits.m_attributeWords * 64;
    for (auto& [key, index] : bits.m_texts) index = bit++;
    bits.m_words = Words(bit);
    return bits;
  }

  Set Of(const Difference& item) const {
    Set set(m_words, 0);
    for (const Position& span : item.attributePositions) Add(m_attributes.at(Key(span)), set);
    for (const Position& span : item.textPositions) Add(m_texts.at(Key(span)), set);
    return set;
  }

  SpanCounts UnionCounts(const Set& left, const Set& right) const {
    SpanCounts counts{0, 0};
    for (size_t w = 0; w < m_words; ++w) {
      const size_t bits = static_cast<size_t>(__builtin_popcountll(left[w] | right[w]));
      (w < m_attributeWords ? counts.first : counts.second) += bits;
    }
    return counts;
  }

  static Set Union(const Set& left, const Set& right) {
    Set set = left;
    for (size_t w = 0; w < set.size(); ++w) set[w] |= right[w];
    return set;
  }

 private:
  using SpanKey = std::pair<uint64_t, uint64_t>;

  static SpanKey Key(const Position& span) { return {span.start, span.end}; }
  static size_t Words(size_t bits) { return (bits + 63) / 64; }
  static void Add(size_t bit, Set& set) { set[bit / 64] |= uint64_t{1} << (bit % 64); }

  static bool Ordered(const std::vector<Position>& list) {
    for (size_t i = 1; i < list.size(); ++i) {
      if (!Less(list[i - 1], list[i])) return false;
    }
    return true;
  }

  std::map<SpanKey, size_t> m_attributes;
  std::map<SpanKey, size_t> m_texts;
  size_t m_attributeWords = 0;
  size_t m_words = 0;
};

// The merge phase with MergeDifferences over the items left, its results in `results`. A merge
// result whose span counts the fresh or the merged set of the item holds already would be
// dropped, so only the others are built; where the spans allow, a merge's span counts are
// counted on bits.
void MergePhase(std::vector<Difference>& items, const Settings& settings,
                std::map<SpanCounts, Difference>& results) {
  struct Merged {
    Difference difference;
    SpanBits::Set bits;
  };
  const std::optional<SpanBits> bits = SpanBits::For(items);
  std::vector<SpanBits::Set> itemBits;
  if (bits) {
    for (const Difference& item : items) itemBits.push_back(bits->Of(item));
  }
  std::map<SpanCounts, Merged> merged;
  std::vector<bool> removed(items.size(), false);
  for (size_t i = 0; i < items.size(); ++i) {
    std::map<SpanCounts, Merged> fresh;
    bool any = false;
    auto tryMerge = [&](const Difference& other, const SpanBits::Set* otherBits) {
      SpanCounts counts;
      if (bits) {
        counts = bits->UnionCounts(itemBits[i], *otherBits);
        if (counts.first > settings.maxAttributePositions) return;
        if (counts.second > settings.maxTextPositions) return;
      } else if (!MergeFits(items[i], other, settings, counts)) {
        return;
      }
      any = true;
      if (merged.count(counts) != 0 || fresh.count(counts) != 0) return;
      Merged& result = fresh[counts];
      MergeDifferences(items[i], other, result.difference, settings);
      if (bits) result.bits = SpanBits::Union(itemBits[i], *otherBits);
    };
    // Only items before i are removed, so every later item is still there.
    for (size_t k = i + 1; k < items.size(); ++k) tryMerge(items[k], bits ? &itemBits[k] : nullptr);
    for (const auto& [counts, result] : merged) {
      tryMerge(result.difference, bits ? &result.bits : nullptr);
    }
    removed[i] = any;
    merged.merge(fresh);  // counts already there stay out
  }
  RemoveMarked(removed, items);
  for (auto& [counts, result] : merged) results.emplace(counts, std::move(result.difference));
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

std::vector<Difference> MergeDifferenceItems(const std::vector<Difference>& differences,
                                             const Settings& settings) {
  std::vector<const Difference*> sorted;
  sorted.reserve(differences.size());
  for (const Difference& difference : differences) sorted.push_back(&difference);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Difference* left, const Difference* right) {
                     return DifferenceLess()(*left, *right);
                   });
  std::vector<Difference> items = AbsorbEqualSpanLists(sorted);
  std::map<SpanCounts, Difference> merged;
  MergePhase(items, settings, merged);
  for (auto& [counts, result] : merged) items.push_back(std::move(result));
  return items;
}

std::vector<Difference> SelectDifferences(const std::vector<Difference>& differences,
                                          const Settings& settings) {
  return SelectGreedy(MergeDifferenceItems(differences, settings));
}

const Difference* FirstGreedyChoice(const std::vector<Difference>& candidates) {
  const Difference* best = nullptr;
  for (const Difference& candidate : candidates) {
    if (best == nullptr || !GreedyLess(candidate, *best)) best = &candidate;
  }
  return best != nullptr && !best->pages.empty() ? best : nullptr;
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
