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

// A stretch of the text that spells a path of the trie.
struct FuzzySearcher::Run {
  size_t End() const { return start + length; }

  size_t start;
  size_t length;
};

// The most recent runs, oldest first, and the sum of the gaps (text characters) between
// consecutive ones. Lives for one search.
class FuzzySearcher::RunBuffer {
 public:
  explicit RunBuffer(size_t capacity) : m_runs(capacity) {}

  size_t Size() const { return m_runs.size(); }
  const Run& operator[](size_t i) const { return m_runs[i]; }
  const Run& Newest() const { return m_runs.back(); }
  size_t GapSum() const { return m_gapSum; }

  static size_t Gap(const Run& earlier, const Run& later) { return later.start - earlier.End(); }

  // Appends `run`, making room when full, then drops the oldest runs until the gaps fit the
  // budget or one run is left.
  void Push(const Run& run, uint64_t maxErrors) {
    if (m_runs.full()) DropOldest();
    if (!m_runs.empty()) m_gapSum += Gap(m_runs.back(), run);
    m_runs.push_back(run);
    while (m_gapSum > maxErrors && m_runs.size() > 1) DropOldest();
  }

 private:
  void DropOldest() {
    if (m_runs.size() > 1) m_gapSum -= Gap(m_runs[0], m_runs[1]);
    m_runs.pop_front();
  }

  boost::circular_buffer<Run> m_runs;
  size_t m_gapSum = 0;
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
    runs.Push(NextRun(text, pos), maxErrors);
    const std::u32string_view window = VerifyWindows(text, runs, maxErrors);
    if (!window.empty()) return window;
    if (pos >= text.size()) return {};
  }
}

// The longest trie path from `pos`, after skipping characters that start none. At the end of
// the text the run may be empty; it then starts at the text's end.
FuzzySearcher::Run FuzzySearcher::NextRun(std::u32string_view text, size_t& pos) const {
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
  return Run{pos - length, length};
}

// Tries every window from the start of a buffered run to the end of the newest run, longest
// first. The gaps inside a window are edits it surely needs, so once its runs hold fewer than
// P - maxErrors characters, no shorter window can qualify either.
std::u32string_view FuzzySearcher::VerifyWindows(std::u32string_view text, const RunBuffer& runs,
                                                 uint64_t maxErrors) const {
  const size_t patternLength = m_pattern.size();  // more than maxErrors
  const size_t end = runs.Newest().End();
  size_t gaps = runs.GapSum();
  for (size_t i = 0; i < runs.Size(); ++i) {
    const Run& run = runs[i];
    if (i > 0) gaps -= RunBuffer::Gap(runs[i - 1], run);
    const size_t length = end - run.start;
    if (length < patternLength - maxErrors + gaps) break;
    const size_t excess = length > patternLength ? length - patternLength : patternLength - length;
    if (excess > maxErrors) continue;
    const std::u32string_view window = text.substr(run.start, length);
    if (m_calculator->Distance(m_pattern, window) <= maxErrors) return window;
  }
  return {};
}

}  // namespace fuzzysearch
}  // namespace utils
