#include "engine/data_providers/substring_automaton.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace phishing {
namespace data_providers {

namespace {

// Texts of at least kLanes * kLaneBytes are scanned in kLanes parts side by side.
constexpr size_t kLanes = 4;
constexpr size_t kLaneBytes = 512;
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
    MakeTrie(letterCase);
    MakeTables(denseBytes);
    Pack();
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
    m_a.m_rowWidth = m_a.m_classCount + 1;
    for (std::string_view pattern : m_patterns) {
      m_a.m_longest = std::max(m_a.m_longest, pattern.size());
    }
  }

  // The trie in breadth-first order: the children of a state are consecutive states, made in
  // class order, and the patterns below a state are a range of the sorted patterns.
  void MakeTrie(Case letterCase) {
    // Classes keep the byte order, so exact patterns sort as bytes; equal ones by index.
    std::vector<uint32_t> order(m_patterns.size());
    std::iota(order.begin(), order.end(), 0u);
    if (letterCase == Case::kExact) {
      std::sort(order.begin(), order.end(), [this](uint32_t x, uint32_t y) {
        const int compared = m_patterns[x].compare(m_patterns[y]);
        return compared != 0 ? compared < 0 : x < y;
      });
    } else {
      std::sort(order.begin(), order.end(), [this](uint32_t x, uint32_t y) {
        const size_t common = std::min(m_patterns[x].size(), m_patterns[y].size());
        for (size_t i = 0; i < common; ++i) {
          const uint8_t cx = ClassAt(x, i);
          const uint8_t cy = ClassAt(y, i);
          if (cx != cy) return cx < cy;
        }
        return m_patterns[x].size() != m_patterns[y].size()
                   ? m_patterns[x].size() < m_patterns[y].size()
                   : x < y;
      });
    }
    // The patterns' classes in sorted order, one after another: each level of the trie reads
    // them front to back.
    size_t bytes = 0;
    for (std::string_view pattern : m_patterns) bytes += pattern.size();
    std::vector<uint8_t> classes;
    classes.reserve(bytes);
    std::vector<size_t> begins;
    begins.reserve(order.size() + 1);
    for (const uint32_t pattern : order) {
      begins.push_back(classes.size());
      for (size_t at = 0; at < m_patterns[pattern].size(); ++at) {
        classes.push_back(ClassAt(pattern, at));
      }
    }
    begins.push_back(classes.size());
    auto length = [&begins](uint32_t i) { return begins[i + 1] - begins[i]; };
    m_edgeClass.reserve(bytes + 1);
    m_patternAt.reserve(bytes + 1);
    m_firstChild.reserve(bytes + 2);

    m_edgeClass.push_back(0);
    m_patternAt.push_back(kNone);
    std::vector<Range> level{{0, static_cast<uint32_t>(order.size())}};
    std::vector<Range> below;
    uint32_t state = 0;
    for (size_t depth = 0; !level.empty(); ++depth) {
      below.clear();
      for (Range range : level) {
        // Equal patterns sort together and keep their order: the first has the lowest index.
        if (range.begin < range.end && length(range.begin) == depth) {
          m_patternAt[state] = order[range.begin];
        }
        while (range.begin < range.end && length(range.begin) == depth) ++range.begin;
        m_firstChild.push_back(static_cast<uint32_t>(m_edgeClass.size()));
        while (range.begin < range.end) {
          const uint8_t byteClass = classes[begins[range.begin] + depth];
          uint32_t end = range.begin + 1;
          while (end < range.end && classes[begins[end] + depth] == byteClass) ++end;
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
    return m_output[state] != kNone ? (state | kOutput) : state;
  }

  uint32_t AddRecord(uint32_t pattern, uint32_t next) {
    m_a.m_recordPattern.push_back(pattern);
    m_a.m_recordNext.push_back(next);
    return static_cast<uint32_t>(m_a.m_recordPattern.size() - 1);
  }

  // The transition of a built state, in breadth-first numbers.
  uint32_t Next(uint32_t state, uint8_t byteClass) const {
    while (state >= m_a.m_denseCount) {
      const uint32_t at = state - m_a.m_denseCount;
      for (uint32_t diff = m_firstDiff[at]; diff < m_firstDiff[at + 1]; ++diff) {
        if (m_diffClass[diff] == byteClass) return m_diffNext[diff];
      }
      state = m_default[at];
    }
    return m_a.m_dense[size_t{state} * m_a.m_rowWidth + byteClass];
  }

  void MakeTables(size_t denseBytes) {
    const size_t states = m_edgeClass.size();
    const uint32_t width = m_a.m_rowWidth;
    m_a.m_denseCount = static_cast<uint32_t>(
        std::min(states, std::max<size_t>(1, denseBytes / (width * sizeof(uint32_t)))));
    m_a.m_dense.assign(size_t{m_a.m_denseCount} * width, 0);
    const size_t sparse = states - m_a.m_denseCount;
    m_default.reserve(sparse);
    m_firstDiff.reserve(sparse + 1);
    m_firstDiff.push_back(0);
    m_diffClass.reserve(sparse);
    m_diffNext.reserve(sparse);
    m_output.assign(states, kNone);
    m_fail.assign(states, 0);

    if (m_patternAt[0] != kNone) m_output[0] = AddRecord(m_patternAt[0], kNone);
    for (uint32_t state = 0; state < states; ++state) {
      LinkChildren(state);
      if (state < m_a.m_denseCount) {
        MakeDenseRow(state);
      } else {
        MakeSparseState(state);
      }
    }
    m_fail = {};
    m_patternAt = {};
    m_a.m_recordPattern.shrink_to_fit();
    m_a.m_recordNext.shrink_to_fit();
  }

  // The failure state and the output records of the children of `state`.
  void LinkChildren(uint32_t state) {
    for (uint32_t child = m_firstChild[state]; child < m_firstChild[state + 1]; ++child) {
      const uint32_t fail = state == 0 ? 0 : (Next(m_fail[state], m_edgeClass[child]) & kStateMask);
      m_fail[child] = fail;
      m_output[child] = m_patternAt[child] != kNone ? AddRecord(m_patternAt[child], m_output[fail])
                                                    : m_output[fail];
    }
  }

  void MakeDenseRow(uint32_t state) {
    uint32_t* row = m_a.m_dense.data() + size_t{state} * m_a.m_rowWidth;
    for (uint32_t byteClass = 0; byteClass < m_a.m_classCount; ++byteClass) {
      row[byteClass] =
          state == 0 ? Flagged(0) : Next(m_fail[state], static_cast<uint8_t>(byteClass));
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
      uint32_t inherited = m_firstDiff[at];
      const uint32_t inheritedEnd = m_firstDiff[at + 1];
      uint32_t child = firstChild;
      while (inherited < inheritedEnd || child < endChild) {
        const bool takeChild = inherited == inheritedEnd ||
                               (child < endChild && m_edgeClass[child] <= m_diffClass[inherited]);
        if (takeChild) {
          if (inherited < inheritedEnd && m_edgeClass[child] == m_diffClass[inherited]) {
            ++inherited;
          }
          m_merged.push_back({m_edgeClass[child], Flagged(child)});
          ++child;
        } else {
          m_merged.push_back({m_diffClass[inherited], m_diffNext[inherited]});
          ++inherited;
        }
      }
      if (m_merged.size() - (endChild - firstChild) <= kMaxInherited) {
        defaultState = m_default[at];
      } else {
        m_merged.clear();
      }
    }
    if (m_merged.empty()) {
      for (uint32_t child = firstChild; child < endChild; ++child) {
        m_merged.push_back({m_edgeClass[child], Flagged(child)});
      }
    }
    m_default.push_back(defaultState);
    for (const Diff& diff : m_merged) {
      m_diffClass.push_back(diff.byteClass);
      m_diffNext.push_back(diff.next);
    }
    m_firstDiff.push_back(static_cast<uint32_t>(m_diffClass.size()));
  }

  static size_t RecordWords(size_t transitions) { return 2 + (transitions + 5) / 4 + transitions; }

  // Lays the sparse states out as records in depth-first order and renumbers every state: a
  // dense state becomes the offset of its row, a sparse one that of its record past the rows,
  // from the power of two at or above their end (so that four states are told dense by one
  // test of the bits they have together).
  void Pack() {
    const uint32_t dense = m_a.m_denseCount;
    const uint32_t width = m_a.m_rowWidth;
    const size_t rows = size_t{dense} * width;
    size_t limit = 1;
    while (limit < rows) limit *= 2;
    if (limit >= kStateMask) throw std::length_error("Substring automaton: too many states");
    m_a.m_denseLimit = static_cast<uint32_t>(limit);
    const size_t states = m_edgeClass.size();
    std::vector<uint32_t> number(states);
    std::vector<uint32_t> preorder;
    preorder.reserve(states - dense);
    std::vector<uint32_t> pending{0};
    size_t words = 0;
    while (!pending.empty()) {
      const uint32_t state = pending.back();
      pending.pop_back();
      if (state < dense) {
        number[state] = state * width;
      } else {
        const uint32_t at = state - dense;
        if (limit + words >= kStateMask) {
          throw std::length_error("Substring automaton: too many states");
        }
        number[state] = static_cast<uint32_t>(limit + words);
        words += RecordWords(m_firstDiff[at + 1] - m_firstDiff[at]);
        preorder.push_back(state);
      }
      for (uint32_t child = m_firstChild[state + 1]; child > m_firstChild[state]; --child) {
        pending.push_back(child - 1);
      }
    }
    auto renumber = [&number](uint32_t flagged) {
      return number[flagged & kStateMask] | (flagged & kOutput);
    };
    for (uint32_t state = 0; state < dense; ++state) {
      uint32_t* row = m_a.m_dense.data() + size_t{state} * width;
      for (uint32_t byteClass = 0; byteClass < m_a.m_classCount; ++byteClass) {
        row[byteClass] = renumber(row[byteClass]);
      }
      row[m_a.m_classCount] = m_output[state];
    }
    m_a.m_sparse.assign(words, 0);
    for (const uint32_t state : preorder) {
      const uint32_t at = state - dense;
      uint32_t* record = m_a.m_sparse.data() + (number[state] - limit);
      const uint32_t first = m_firstDiff[at];
      const uint32_t count = m_firstDiff[at + 1] - first;
      record[0] = number[m_default[at]];
      record[1] = m_output[state];
      auto* bytes = reinterpret_cast<uint8_t*>(record + 2);
      bytes[0] = static_cast<uint8_t>(count);
      bytes[1] = static_cast<uint8_t>(count >> 8);
      uint32_t* next = record + 2 + (count + 5) / 4;
      for (uint32_t i = 0; i < count; ++i) {
        bytes[2 + i] = m_diffClass[first + i];
        next[i] = renumber(m_diffNext[first + i]);
      }
    }
  }

  struct Diff {
    uint8_t byteClass;
    uint32_t next;
  };

  SubstringAutomaton& m_a;
  const std::vector<std::string_view>& m_patterns;
  // The trie in breadth-first numbers: the class of the edge into a state, its first child
  // (one entry more, so a state's children end where the next state's begin), the pattern
  // that ends there, its failure state and its first output record.
  std::vector<uint8_t> m_edgeClass;
  std::vector<uint32_t> m_firstChild;
  std::vector<uint32_t> m_patternAt;
  std::vector<uint32_t> m_fail;
  std::vector<uint32_t> m_output;
  // Sparse state s at s - denseCount, before packing: its default state and its transitions
  // [m_firstDiff[at], m_firstDiff[at + 1]) sorted by class.
  std::vector<uint32_t> m_default;
  std::vector<uint32_t> m_firstDiff;
  std::vector<uint8_t> m_diffClass;
  std::vector<uint32_t> m_diffNext;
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
  m_seen = std::make_unique<SeenBits>(m_recordPattern.size());
}

SubstringAutomaton::SubstringAutomaton(const std::vector<std::string>& patterns, Case letterCase,
                                       size_t denseBytes)
    : SubstringAutomaton(Views(patterns), letterCase, denseBytes) {}

uint32_t SubstringAutomaton::Next(uint32_t state, uint8_t byteClass) const {
  while (state >= m_denseLimit) {
    const uint32_t* record = m_sparse.data() + (state - m_denseLimit);
    const auto* bytes = reinterpret_cast<const uint8_t*>(record + 2);
    const uint32_t count = bytes[0] | (uint32_t{bytes[1]} << 8);
    const uint8_t* classes = bytes + 2;
    for (uint32_t i = 0; i < count && classes[i] <= byteClass; ++i) {
      if (classes[i] == byteClass) return record[2 + (count + 5) / 4 + i];
    }
    state = record[0];
  }
  return m_dense[state + byteClass];
}

uint32_t SubstringAutomaton::OutputOf(uint32_t state) const {
  return state < m_denseLimit ? m_dense[state + m_classCount] : m_sparse[state - m_denseLimit + 1];
}

uint64_t* SubstringAutomaton::SeenBits::Take() {
  uint64_t* bits = m_spare.exchange(nullptr, std::memory_order_acquire);
  return bits != nullptr ? bits : new uint64_t[m_words]();
}

void SubstringAutomaton::SeenBits::Give(uint64_t* bits) {
  uint64_t* none = nullptr;
  if (!m_spare.compare_exchange_strong(none, bits, std::memory_order_release)) delete[] bits;
}

void SubstringAutomaton::Report(uint32_t record, uint64_t* seen,
                                std::vector<uint32_t>& found) const {
  // A reported record had the rest of its chain reported with it.
  for (; record != kNone; record = m_recordNext[record]) {
    uint64_t& word = seen[record / 64];
    const uint64_t bit = uint64_t{1} << (record % 64);
    if ((word & bit) != 0) break;
    word |= bit;
    found.push_back(record);
  }
}

std::vector<uint32_t> SubstringAutomaton::FindAll(std::string_view text) const {
  std::vector<uint32_t> found;
  if (m_patternCount == 0) return found;
  uint64_t* const seen = m_seen->Take();
  try {
    Scan(text, seen, found);
  } catch (...) {
    std::fill(seen, seen + (m_recordPattern.size() + 63) / 64, 0);
    m_seen->Give(seen);
    throw;
  }
  // The records found become their patterns; their marks are cleared for the next scan.
  for (uint32_t& record : found) {
    seen[record / 64] = 0;
    record = m_recordPattern[record];
  }
  m_seen->Give(seen);
  std::sort(found.begin(), found.end());
  return found;
}

// A scan is bound by the latency of each lookup, which depends on the one before. Long texts
// are therefore cut into kLanes parts scanned side by side; each part but the first starts
// m_longest bytes early from the root, so it reaches its own first byte in the state one scan
// of the whole text would have there. Patterns found in the overlap are found twice and
// reported once.
//
// A lane holds the state as the tables give it, flag included: a dense state without output
// is a number below m_denseLimit, a power of two, and all others are above it. The common
// step is one lookup, in a loop without calls that runs while every lane is in such a state;
// the output of a flagged state is reported when its lane leaves it, or when the text ends.
void SubstringAutomaton::Scan(std::string_view text, uint64_t* seen,
                              std::vector<uint32_t>& found) const {
  Report(OutputOf(0), seen, found);
  if (text.empty()) return;
  const uint32_t* const dense = m_dense.data();
  const uint32_t denseLimit = m_denseLimit;
  const uint8_t* const classOf = m_classOf.data();
  auto classAt = [classOf](const char* at) { return classOf[static_cast<uint8_t>(*at)]; };
  // Most outputs met were reported before: the first record's mark tells, without a call.
  auto leave = [&](uint32_t state) {
    const uint32_t reached = state & kStateMask;
    if ((state & kOutput) != 0) {
      const uint32_t record = OutputOf(reached);
      if ((seen[record / 64] & (uint64_t{1} << (record % 64))) == 0) Report(record, seen, found);
    }
    return reached;
  };
  auto step = [&](uint32_t state, const char* at) {
    const uint8_t byteClass = classAt(at);
    if (state < denseLimit) return dense[state + byteClass];
    const uint32_t reached = leave(state);
    return reached < denseLimit ? dense[reached + byteClass] : Next(reached, byteClass);
  };
  // Steps `state` over [at, stop) and answers the state it ends in.
  auto run = [&](uint32_t state, const char* at, const char* stop) {
    while (at < stop) {
      while (state < denseLimit && at < stop) state = dense[state + classAt(at++)];
      while (state >= denseLimit && at < stop) state = step(state, at++);
    }
    return state;
  };

  static_assert(kLanes == 4, "the side-by-side scan below has four lanes");
  const char* const begin = text.data();
  const char* const end = text.data() + text.size();
  if (text.size() < kLaneBytes * kLanes || m_longest > text.size() / (4 * kLanes)) {
    leave(run(0, begin, end));
  } else {
    // Lane 0 is the first part; lane i > 0 starts m_longest bytes before part i and ends with
    // it, the last with the text. The four states stay in registers while all run.
    const size_t part = text.size() / kLanes;
    const char* at0 = begin;
    const char* at1 = begin + part - m_longest;
    const char* at2 = begin + 2 * part - m_longest;
    const char* at3 = begin + 3 * part - m_longest;
    const char* const stop0 = begin + part;
    uint32_t state0 = 0;
    uint32_t state1 = 0;
    uint32_t state2 = 0;
    uint32_t state3 = 0;
    while (at0 < stop0) {
      while ((state0 | state1 | state2 | state3) < denseLimit && at0 < stop0) {
        state0 = dense[state0 + classAt(at0++)];
        state1 = dense[state1 + classAt(at1++)];
        state2 = dense[state2 + classAt(at2++)];
        state3 = dense[state3 + classAt(at3++)];
      }
      while ((state0 | state1 | state2 | state3) >= denseLimit && at0 < stop0) {
        state0 = step(state0, at0++);
        state1 = step(state1, at1++);
        state2 = step(state2, at2++);
        state3 = step(state3, at3++);
      }
    }
    leave(state0);
    leave(run(state1, at1, begin + 2 * part));
    leave(run(state2, at2, begin + 3 * part));
    leave(run(state3, at3, end));
  }
}

size_t SubstringAutomaton::MemoryBytes() const {
  return (m_dense.capacity() + m_sparse.capacity() + m_recordPattern.capacity() +
          m_recordNext.capacity()) *
         sizeof(uint32_t);
}

}  // namespace data_providers
}  // namespace phishing
