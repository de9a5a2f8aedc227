#include "engine/data_providers/fuzzy_search/fuzzy_searcher.h"

#include <algorithm>
#include <boost/circular_buffer.hpp>
#include <boost/container/vector.hpp>
#include <utility>

namespace utils {
namespace fuzzysearch {

// A trie node: its entries sorted by code point, one per code point. The container allows an
// element that holds a container of itself.
struct FuzzySearcher::Node {
  struct Entry;

  const Node* Find(char32_t codePoint) const;
  Node& FindOrInsert(char32_t codePoint);

  boost::container::vector<Entry> entries;
};

struct FuzzySearcher::Node::Entry {
  explicit Entry(char32_t c) : codePoint(c) {}

  char32_t codePoint;
  Node child;
};

namespace {

template <class Entries>
auto LowerBound(Entries& entries, char32_t codePoint) {
  return std::lower_bound(
      entries.begin(), entries.end(), codePoint,
      [](const auto& entry, char32_t value) { return entry.codePoint < value; });
}

}  // namespace

const FuzzySearcher::Node* FuzzySearcher::Node::Find(char32_t codePoint) const {
  const auto it = LowerBound(entries, codePoint);
  return it != entries.end() && it->codePoint == codePoint ? &it->child : nullptr;
}

FuzzySearcher::Node& FuzzySearcher::Node::FindOrInsert(char32_t codePoint) {
  auto it = LowerBound(entries, codePoint);
  if (it == entries.end() || it->codePoint != codePoint) it = entries.emplace(it, codePoint);
  return it->child;
}

// A stretch of the text that spells a path of the trie, with the sum of the gaps between the
// runs of its search up to it.
struct FuzzySearcher::Run {
  size_t End() const { return start + length; }

  size_t start;
  size_t length;
  size_t gapsBefore;
};

// The most recent runs, oldest first; the gaps (text characters) between consecutive ones add
// up to the difference of their gapsBefore. Lives for one search.
class FuzzySearcher::RunBuffer {
 public:
  explicit RunBuffer(size_t capacity) : m_runs(capacity) {}

  size_t Size() const { return m_runs.size(); }
  const Run& operator[](size_t i) const { return m_runs[i]; }
  const Run& Newest() const { return m_runs.back(); }
  // The gaps between `run` and the newest run.
  size_t GapsAfter(const Run& run) const { return Newest().gapsBefore - run.gapsBefore; }

  // The index of the first run that starts at or after `position` (Size() when none does).
  size_t FirstStartingFrom(size_t position) const {
    return static_cast<size_t>(
        std::partition_point(m_runs.begin(), m_runs.end(),
                             [position](const Run& run) { return run.start < position; }) -
        m_runs.begin());
  }

  // Appends the run that starts at `start`, making room when full, then drops the oldest runs
  // until the gaps fit the budget or one run is left.
  void Push(size_t start, size_t length, uint64_t maxErrors) {
    if (m_runs.full()) m_runs.pop_front();
    const size_t gapsBefore = m_runs.empty() ? 0 : Newest().gapsBefore + (start - Newest().End());
    m_runs.push_back(Run{start, length, gapsBefore});
    while (GapsAfter(m_runs.front()) > maxErrors && m_runs.size() > 1) m_runs.pop_front();
  }

 private:
  boost::circular_buffer<Run> m_runs;
};

FuzzySearcher::FuzzySearcher(std::u32string pattern,
                             std::unique_ptr<IDistanceCalculator> calculator)
    : m_root(std::make_unique<Node>()),
      m_pattern(std::move(pattern)),
      m_calculator(std::move(calculator)) {
  const std::u32string_view view = m_pattern;
  for (size_t start = 0; start < view.size(); ++start) Insert(view.substr(start));
  for (size_t i = 1; i < view.size(); ++i) {
    const char32_t swapped[2] = {view[i], view[i - 1]};
    Insert(std::u32string_view(swapped, 2));
  }
}

FuzzySearcher::~FuzzySearcher() = default;

void FuzzySearcher::Insert(std::u32string_view sequence) {
  Node* node = m_root.get();
  for (char32_t codePoint : sequence) node = &node->FindOrInsert(codePoint);
}

std::u32string_view FuzzySearcher::Search(const std::u32string_view& text,
                                          uint64_t maxErrors) const {
  const size_t patternLength = m_pattern.size();
  if (maxErrors >= patternLength || text.empty()) return {};
  RunBuffer runs(patternLength + maxErrors);
  size_t pos = 0;
  for (;;) {
    const size_t length = NextRun(text, pos);
    runs.Push(pos - length, length, maxErrors);
    const std::u32string_view window = VerifyWindows(text, runs, maxErrors);
    if (!window.empty()) return window;
    if (pos >= text.size()) return {};
  }
}

// The length of the longest trie path from `pos`, after skipping characters that start none;
// `pos` ends up after it. At the end of the text the path may be empty.
size_t FuzzySearcher::NextRun(std::u32string_view text, size_t& pos) const {
  const Node* node = m_root.get();
  size_t length = 0;
  while (pos < text.size()) {
    const Node* next = node->Find(text[pos]);
    if (next != nullptr) {
      node = next;
      ++length;
      ++pos;
    } else if (length == 0) {
      ++pos;
    } else {
      break;
    }
  }
  return length;
}

// Tries every window from the start of a buffered run to the end of the newest run, longest
// first. Windows longer than P + maxErrors cannot qualify and are passed over at once. The gaps
// inside a window are edits it surely needs, so once its runs hold fewer than P - maxErrors
// characters, no shorter window can qualify either.
std::u32string_view FuzzySearcher::VerifyWindows(std::u32string_view text, const RunBuffer& runs,
                                                 uint64_t maxErrors) const {
  const size_t patternLength = m_pattern.size();  // more than maxErrors
  const size_t longest = patternLength + maxErrors;
  const size_t end = runs.Newest().End();
  for (size_t i = runs.FirstStartingFrom(end > longest ? end - longest : 0); i < runs.Size(); ++i) {
    const Run& run = runs[i];
    const size_t length = end - run.start;
    if (length < patternLength - maxErrors + runs.GapsAfter(run)) break;
    const std::u32string_view window = text.substr(run.start, length);
    if (m_calculator->WithinDistance(m_pattern, window, maxErrors)) return window;
  }
  return {};
}

}  // namespace fuzzysearch
}  // namespace utils
