// Edit distance between a fuzzy searcher's pattern and a candidate window of the text. The
// calculators hold no data: any number of threads may use one at the same time.
#ifndef ENGINE_DATA_PROVIDERS_FUZZY_SEARCH_DISTANCE_CALCULATOR_H_
#define ENGINE_DATA_PROVIDERS_FUZZY_SEARCH_DISTANCE_CALCULATOR_H_

#include <cstddef>
#include <memory>
#include <string_view>

namespace utils {
namespace fuzzysearch {

class IDistanceCalculator {
 public:
  virtual ~IDistanceCalculator() = default;

  // The number of edits that turn `pattern` into `window`.
  virtual size_t Distance(const std::u32string_view& pattern,
                          const std::u32string_view& window) const = 0;

  // Whether Distance(pattern, window) is at most `bound`; a calculator may answer it without
  // computing the whole distance.
  virtual bool WithinDistance(const std::u32string_view& pattern, const std::u32string_view& window,
                              size_t bound) const {
    return Distance(pattern, window) <= bound;
  }
};

// The restricted Damerau-Levenshtein distance (optimal string alignment): insertion, deletion,
// substitution and transposition of two adjacent characters cost 1 each, and no substring is
// edited twice, so 'abc' to 'ca' costs 3. WithinDistance costs the bound times the shorter text
// at most, and stops as soon as every alignment has gone over the bound.
std::unique_ptr<IDistanceCalculator> MakeDamerauLevenshteinDistanceCalculator();

}  // namespace fuzzysearch
}  // namespace utils

#endif  // ENGINE_DATA_PROVIDERS_FUZZY_SEARCH_DISTANCE_CALCULATOR_H_
