// phishing::data_providers::SubstringAutomaton: a multi-pattern matcher (Aho-Corasick) over a
// fixed list of byte strings. One pass over a text finds which of the strings occur in it; the
// answer is their indexes in list order. Built once, then only read: any number of threads may
// search it at once.
//
// The automaton is a table-driven DFA over byte classes (the bytes the patterns use, one class
// each, and one class for every other byte). The shallow states, where a scan spends most of
// its time, have a dense row of next states; each deeper state is one packed record of the
// transitions that differ from its default state, a dense state on its suffix chain, so a byte
// costs one table lookup, or a short scan of one record and one lookup. Records are laid out
// depth first, so a walk down a pattern reads neighbouring memory. Deep states whose list of
// differences would grow past a bound fall back to their failure state instead, which keeps the
// memory linear in the patterns' bytes whatever they are.
#ifndef ENGINE_DATA_PROVIDERS_SUBSTRING_AUTOMATON_H_
#define ENGINE_DATA_PROVIDERS_SUBSTRING_AUTOMATON_H_

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace phishing {
namespace data_providers {

class SubstringAutomaton {
 public:
  enum class Case {
    kExact,      // bytes compare as they are
    kAsciiFold,  // ASCII letters compare without their case, in patterns and texts
  };

  // The dense rows take at most `denseBytes` (the root's row always has one). Throws
  // std::length_error when the patterns need 2^31 states or more.
  static constexpr size_t kDefaultDenseBytes = size_t{1024} << 10;
  explicit SubstringAutomaton(const std::vector<std::string_view>& patterns,
                              Case letterCase = Case::kExact,
                              size_t denseBytes = kDefaultDenseBytes);
  explicit SubstringAutomaton(const std::vector<std::string>& patterns,
                              Case letterCase = Case::kExact,
                              size_t denseBytes = kDefaultDenseBytes);

  // Indexes of the patterns that occur in `text`, ascending; each at most once, and of equal
  // patterns only the first. The empty pattern occurs in every text.
  std::vector<uint32_t> FindAll(std::string_view text) const;

  // Heap bytes of the tables, for the benchmarks.
  size_t MemoryBytes() const;

 private:
  class Builder;

  // A state as the tables store it: its number, with kOutput set when a pattern ends there or
  // on its suffix chain.
  static constexpr uint32_t kOutput = 0x80000000u;
  static constexpr uint32_t kStateMask = 0x7fffffffu;
  static constexpr uint32_t kNone = UINT32_MAX;

  // The marks of the output records one scan has reported, one bit a record, all clear
  // between scans. A scan takes the spare set when there is one, clears the bits it set and
  // hands the set back, so that a short text costs no clearing of all the records. The spare
  // is made with the automaton, so that scans one at a time allocate no set; a scan that finds
  // it taken makes its own and frees it after.
  class SeenBits {
   public:
    explicit SeenBits(size_t records)
        : m_words((records + 63) / 64), m_spare(new uint64_t[m_words]()) {}
    ~SeenBits() { delete[] m_spare.load(); }
    SeenBits(const SeenBits&) = delete;
    SeenBits& operator=(const SeenBits&) = delete;
    uint64_t* Take();
    void Give(uint64_t* bits);

   private:
    size_t m_words;
    std::atomic<uint64_t*> m_spare{nullptr};
  };

  uint32_t Next(uint32_t state, uint8_t byteClass) const;
  uint32_t OutputOf(uint32_t state) const;
  // Adds to `found` the records of every output met in `text`, marking them in `seen`.
  void Scan(std::string_view text, uint64_t* seen, std::vector<uint32_t>& found) const;
  // Adds the records of the output chain from `record` that `seen` does not mark yet.
  void Report(uint32_t record, uint64_t* seen, std::vector<uint32_t>& found) const;

  size_t m_patternCount = 0;
  size_t m_longest = 0;                  // bytes of the longest pattern
  std::array<uint8_t, 256> m_classOf{};  // byte -> class
  uint32_t m_classCount = 0;
  // The m_denseCount dense states have a row of m_rowWidth words in m_dense: the next state of
  // each class, then the state's first output record. A dense state's number is the offset of
  // its row, so a step is one lookup at state + class; the rows end at or below m_denseLimit,
  // the power of two where the numbers of the sparse states begin.
  uint32_t m_rowWidth = 1;
  uint32_t m_denseCount = 0;
  uint32_t m_denseLimit = 0;
  std::vector<uint32_t> m_dense;
  // A sparse state s is the record at m_sparse[s - m_denseLimit]: its default state, its first
  // output record, its transition count and classes as 16 and 8-bit values packed into words,
  // then its next states; a class not listed goes on as the default state.
  std::vector<uint32_t> m_sparse;
  // An output record names one pattern and the next record on the suffix chain (kNone ends).
  std::vector<uint32_t> m_recordPattern;
  std::vector<uint32_t> m_recordNext;
  std::unique_ptr<SeenBits> m_seen;
};

}  // namespace data_providers
}  // namespace phishing

#endif  // ENGINE_DATA_PROVIDERS_SUBSTRING_AUTOMATON_H_
