// FuzzySearcher finds a stretch of a text that differs from one fixed pattern by at most a given
// number of edits. A filter cuts the text into runs (stretches that spell a substring of the
// pattern, or an adjacent pattern pair swapped) and only windows made of runs close together and
// close to the pattern's length get their edit distance computed.
//
// Built once, then only read: any number of threads may call Search on one searcher at a time.
#ifndef ENGINE_DATA_PROVIDERS_FUZZY_SEARCH_FUZZY_SEARCHER_H_
#define ENGINE_DATA_PROVIDERS_FUZZY_SEARCH_FUZZY_SEARCHER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/data_providers/fuzzy_search/distance_calculator.h"

namespace utils {
namespace fuzzysearch {

class FuzzySearcher {
 public:
  // Builds the trie of every suffix of `pattern` and of every adjacent pair in swapped order.
  // Its size grows with the square of the pattern's length.
  FuzzySearcher(std::u32string pattern, std::unique_ptr<IDistanceCalculator> calculator);
  ~FuzzySearcher();

  FuzzySearcher(const FuzzySearcher&) = delete;
  FuzzySearcher& operator=(const FuzzySearcher&) = delete;

  // The first window of `text` within `maxErrors` edits of the pattern, or an empty view. A
  // maxErrors of the pattern's length or more finds nothing (every text would qualify).
  std::u32string_view Search(const std::u32string_view& text, uint64_t maxErrors) const;

 private:
  struct Node;
  struct Run;
  class RunBuffer;

  void Insert(std::u32string_view sequence);
  size_t NextRun(std::u32string_view text, size_t& pos) const;
  std::u32string_view VerifyWindows(std::u32string_view text, const RunBuffer& runs,
                                    uint64_t maxErrors) const;

  std::unique_ptr<Node> m_root;
  std::u32string m_pattern;
  std::unique_ptr<IDistanceCalculator> m_calculator;
};

}  // namespace fuzzysearch
}  // namespace utils

#endif  // ENGINE_DATA_PROVIDERS_FUZZY_SEARCH_FUZZY_SEARCHER_H_
