#include "engine/data_providers/substring_automaton.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace phishing {
namespace data_providers {

namespace {

// A deep state inherits at most this many differences from its failure state; past it, it
// falls back to that state.
constexpr size_t kMaxInherited = 8;

struct Range {
  uint32_t begin;
  uint32_t end;
};

}  // namespace

// Builds the tables in breadth-first order of the patterns' trie, so a state's failure state
// and every state its transitions reach are complete before it.
class SubstringAutomaton::Builder {
 public:
  Builder(SubstringAutomaton& automaton, const std::vector<std::string_view>& patterns,
          Case letterCase, size_t denseBytes)
      : m_a(automaton), m_patterns(patterns) {
    MakeClasses(letterCase);
    MakeTrie();
    MakeTables(denseBytes);
  }

 private:
  uint8_t ClassAt(uint32_t pattern, size_t at) const {
    return m_a.m_classOf[static_cast<uint8_t>(m_patterns[pattern][at])];
  }

  // One class per byte the patterns use (after folding), in byte order, and class 0 for the
  // others when some byte is unused.
  void MakeClasses(Case letterCase) {
    std::array<uint8_t, 256> fold;
    for (unsigned byte = 0; byte < 256; ++byte) {
      const bool upper = byte >= 'A' && byte <= 'Z';
      fold[byte] = static_cast<uint8_t>(letterCase == Case::kAsciiFold && upper ? byte + 32 : byte);
    }
    std::array<bool, 256> used{};
    for (std::string_view pattern : m_patterns) {
      for (const char c : pattern) used[fold[static_cast<uint8_t>(c)]] = true;
    }
    const unsigned usedCount = static_cast<unsigned>(std::count(used.begin(), used.end(), true));
    const unsigned first = usedCount < 256 ? 1 : 0;
    std::array<uint8_t, 256> classOfFolded{};
    unsigned next = first;
    for (unsigned byte = 0; byte < 256; ++byte) {
      if (used[byte]) classOfFolded[byte] = static_cast<uint8_t>(next++);
    }
    for (unsigned byte = 0; byte < 256; ++byte) m_a.m_classOf[byte] = classOfFolded[fold[byte]];
    m_a.m_classCount = usedCount + first;
  }

  // The trie in breadth-first order: the children of a state are consecutive states, made in
  // class order, and the patterns below a state are a range of the sorted patterns.
  void MakeTrie() {
    std::vector<uint32_t> order(m_patterns.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [this](uint32_t x, uint32_t y) {
      const size_t common = std::min(m_patterns[x].size(), m_patterns[y].size());
      for (size_t i = 0; i < common; ++i) {
        const uint8_t cx = ClassAt(x, i);
        const uint8_t cy = ClassAt(y, i);
        if (cx != cy) return cx < cy;
      }
      return m_patterns[x].size() < m_patterns[y].size();
    });

    m_edgeClass.push_back(0);
    m_patternAt.push_back(kNone);
    std::vector<Range> level{{0, static_cast<uint32_t>(order.size())}};
    std::vector<Range> below;
    uint32_t state = 0;
    for (size_t depth = 0; !level.empty(); ++depth) {
      below.clear();
      for (Range range : level) {
        // Equal patterns sort together and keep their order: the first has the lowest index.
        if (range.begin < range.end && m_patterns[order[range.begin]].size() == depth) {
          m_patternAt[state] = order[range.begin];
        }
        while (range.begin < range.end && m_patterns[order[range.begin]].size() == depth) {
          ++range.begin;
        }
        m_firstChild.push_back(static_cast<uint32_t>(m_edgeClass.size()));
        while (range.begin < range.end) {
          const uint8_t byteClass = ClassAt(order[range.begin], depth);
          uint32_t end = range.begin + 1;
          while (end < range.end && ClassAt(order[end], depth) == byteClass) ++end;
          if (m_edgeClass.size() >= kStateMask) {
            throw std::length_error("Substring automaton: too many states");
          }
          m_edgeClass.push_back(byteClass);
          m_patternAt.push_back(kNone);
          below.push_back({range.begin, end});
          range.begin = end;
        }
        ++state;
      }
      level.swap(below);
    }
    m_firstChild.push_back(static_cast<uint32_t>(m_edgeClass.size()));
  }

  uint32_t Flagged(uint32_t state) const {
    return m_a.m_output[state] != kNone ? (state | kOutput) : state;
  }

  uint32_t AddRecord(uint32_t pattern, uint32_t next) {
    m_a.m_recordPattern.push_back(pattern);
    m_a.m_recordNext.push_back(next);
    return static_cast<uint32_t>(m_a.m_recordPattern.size() - 1);
  }

  void MakeTables(size_t denseBytes) {
    const size_t states = m_edgeClass.size();
    const uint32_t classes = m_a.m_classCount;
    m_a.m_denseCount = static_cast<uint32_t>(
        std::min(states, std::max<size_t>(1, denseBytes / (classes * sizeof(uint32_t)))));
    m_a.m_dense.assign(size_t{m_a.m_denseCount} * classes, 0);
    const size_t sparse = states - m_a.m_denseCount;
    m_a.m_default.reserve(sparse);
    m_a.m_firstDiff.reserve(sparse + 1);
    m_a.m_firstDiff.push_back(0);
    m_a.m_diffClass.reserve(sparse);
    m_a.m_diffNext.reserve(sparse);
    m_a.m_output.assign(states, kNone);
    m_fail.assign(states, 0);

    if (m_patternAt[0] != kNone) m_a.m_output[0] = AddRecord(m_patternAt[0], kNone);
    for (uint32_t state = 0; state < states; ++state) {
      LinkChildren(state);
      if (state < m_a.m_denseCount) {
        MakeDenseRow(state);
      } else {
        MakeSparseState(state);
      }
    }
    m_a.m_diffClass.shrink_to_fit();
    m_a.m_diffNext.shrink_to_fit();
    m_a.m_recordPattern.shrink_to_fit();
    m_a.m_recordNext.shrink_to_fit();
  }

  // The failure state and the output records of the children of `state`.
  void LinkChildren(uint32_t state) {
    for (uint32_t child = m_firstChild[state]; child < m_firstChild[state + 1]; ++child) {
      const uint32_t fail =
          state == 0 ? 0 : (m_a.Next(m_fail[state], m_edgeClass[child]) & kStateMask);
      m_fail[child] = fail;
      m_a.m_output[child] = m_patternAt[child] != kNone
                                ? AddRecord(m_patternAt[child], m_a.m_output[fail])
                                : m_a.m_output[fail];
    }
  }

  void MakeDenseRow(uint32_t state) {
    uint32_t* row = m_a.m_dense.data() + size_t{state} * m_a.m_classCount;
    for (uint32_t byteClass = 0; byteClass < m_a.m_classCount; ++byteClass) {
      row[byteClass] = state == 0 ? Flagged(0)
                                  : m_a.Next(m_fail[state], static_cast<uint8_t>(byteClass));
    }
    for (uint32_t child = m_firstChild[state]; child < m_firstChild[state + 1]; ++child) {
      row[m_edgeClass[child]] = Flagged(child);
    }
  }

  // The state's own edges, and unless its failure state is dense (then the default), the
  // differences that state has from its own default.
  void MakeSparseState(uint32_t state) {
    const uint32_t fail = m_fail[state];
    const uint32_t firstChild = m_firstChild[state];
    const uint32_t endChild = m_firstChild[state + 1];
    uint32_t defaultState = fail;
    m_merged.clear();
    if (fail >= m_a.m_denseCount) {
      const uint32_t at = fail - m_a.m_denseCount;
      uint32_t inherited = m_a.m_firstDiff[at];
      const uint32_t inheritedEnd = m_a.m_firstDiff[at + 1];
      uint32_t child = firstChild;
      while (inherited < inheritedEnd || child < endChild) {
        const bool takeChild =
            inherited == inheritedEnd ||
            (child < endChild && m_edgeClass[child] <= m_a.m_diffClass[inherited]);
        if (takeChild) {
          if (inherited < inheritedEnd && m_edgeClass[child] == m_a.m_diffClass[inherited]) {
            ++inherited;
          }
          m_merged.push_back({m_edgeClass[child], Flagged(child)});
          ++child;
        } else {
          m_merged.push_back({m_a.m_diffClass[inherited], m_a.m_diffNext[inherited]});
          ++inherited;
        }
      }
      if (m_merged.size() - (endChild - firstChild) <= kMaxInherited) {
        defaultState = m_a.m_default[at];
      } else {
        m_merged.clear();
      }
    }
    if (m_merged.empty()) {
      for (uint32_t child = firstChild; child < endChild; ++child) {
        m_merged.push_back({m_edgeClass[child], Flagged(child)});
      }
    }
    m_a.m_default.push_back(defaultState);
    for (const Diff& diff : m_merged) {
      m_a.m_diffClass.push_back(diff.byteClass);
      m_a.m_diffNext.push_back(diff.next);
    }
    m_a.m_firstDiff.push_back(static_cast<uint32_t>(m_a.m_diffClass.size()));
  }

  struct Diff {
    uint8_t byteClass;
    uint32_t next;
  };

  SubstringAutomaton& m_a;
  const std::vector<std::string_view>& m_patterns;
  // The trie, by state: the class of the edge into it, its first child (one entry more, so a
  // state's children end where the next state's begin), the pattern that ends there.
  std::vector<uint8_t> m_edgeClass;
  std::vector<uint32_t> m_firstChild;
  std::vector<uint32_t> m_patternAt;
  std::vector<uint32_t> m_fail;
  std::vector<Diff> m_merged;
};

namespace {

std::vector<std::string_view> Views(const std::vector<std::string>& patterns) {
  return std::vector<std::string_view>(patterns.begin(), patterns.end());
}

}  // namespace

SubstringAutomaton::SubstringAutomaton(const std::vector<std::string_view>& patterns,
                                       Case letterCase, size_t denseBytes)
    : m_patternCount(patterns.size()) {
  Builder builder(*this, patterns, letterCase, denseBytes);
}

SubstringAutomaton::SubstringAutomaton(const std::vector<std::string>& patterns, Case letterCase,
                                       size_t denseBytes)
    : SubstringAutomaton(Views(patterns), letterCase, denseBytes) {}

uint32_t SubstringAutomaton::Next(uint32_t state, uint8_t byteClass) const {
  while (state >= m_denseCount) {
    const uint32_t at = state - m_denseCount;
    const uint32_t end = m_firstDiff[at + 1];
    for (uint32_t diff = m_firstDiff[at]; diff < end && m_diffClass[diff] <= byteClass; ++diff) {
      if (m_diffClass[diff] == byteClass) return m_diffNext[diff];
    }
    state = m_default[at];
  }
  return m_dense[size_t{state} * m_classCount + byteClass];
}

void SubstringAutomaton::Report(uint32_t state, std::vector<uint64_t>& seen,
                                std::vector<uint32_t>& found) const {
  if (seen.empty()) seen.assign((m_recordPattern.size() + 63) / 64, 0);
  // A reported record had the rest of its chain reported with it.
  for (uint32_t record = m_output[state]; record != kNone; record = m_recordNext[record]) {
    uint64_t& word = seen[record / 64];
    const uint64_t bit = uint64_t{1} << (record % 64);
    if ((word & bit) != 0) break;
    word |= bit;
    found.push_back(m_recordPattern[record]);
  }
}

std::vector<uint32_t> SubstringAutomaton::FindAll(std::string_view text) const {
  std::vector<uint32_t> found;
  if (m_patternCount == 0) return found;
  std::vector<uint64_t> seen;
  if (m_output[0] != kNone) Report(0, seen, found);
  const uint32_t* dense = m_dense.data();
  const uint32_t classes = m_classCount;
  const uint32_t denseCount = m_denseCount;
  uint32_t state = 0;
  for (const char c : text) {
    const uint8_t byteClass = m_classOf[static_cast<uint8_t>(c)];
    const uint32_t next = state < denseCount ? dense[size_t{state} * classes + byteClass]
                                             : Next(state, byteClass);
    state = next & kStateMask;
    if ((next & kOutput) != 0) Report(state, seen, found);
  }
  std::sort(found.begin(), found.end());
  return found;
}

size_t SubstringAutomaton::MemoryBytes() const {
  return m_dense.capacity() * sizeof(uint32_t) + m_default.capacity() * sizeof(uint32_t) +
         m_firstDiff.capacity() * sizeof(uint32_t) + m_diffClass.capacity() +
         m_diffNext.capacity() * sizeof(uint32_t) + m_output.capacity() * sizeof(uint32_t) +
         m_recordPattern.capacity() * sizeof(uint32_t) +
         m_recordNext.capacity() * sizeof(uint32_t);
}

}  // namespace data_providers
}  // namespace phishing
