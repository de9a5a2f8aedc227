#include "engine/data_providers/fuzzy_search/distance_calculator.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

namespace utils {
namespace fuzzysearch {
namespace {

class DamerauLevenshteinDistanceCalculator : public IDistanceCalculator {
 public:
  // Row by row over `a`, keeping the two rows before the current one (the transposition looks
  // two rows back).
  size_t Distance(const std::u32string_view& a, const std::u32string_view& b) const override {
    const size_t m = a.size();
    const size_t n = b.size();
    if (m == 0) return n;
    std::vector<uint64_t> twoBack(n + 1);
    std::vector<uint64_t> previous(n + 1);
    std::vector<uint64_t> current(n + 1);
    std::iota(previous.begin(), previous.end(), uint64_t{0});
    for (size_t i = 1; i <= m; ++i) {
      current[0] = i;
      for (size_t j = 1; j <= n; ++j) {
        const uint64_t substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
        uint64_t best = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
        if (i >= 2 && j >= 2 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
          best = std::min(best, twoBack[j - 2] + 1);
        }
        current[j] = best;
      }
      std::swap(twoBack, previous);
      std::swap(previous, current);
    }
    return static_cast<size_t>(previous[n]);
  }

  // The same table, row by row over `a`, restricted to the band |i - j| <= bound (every entry
  // outside it exceeds the bound) and capped at bound + 1, which keeps the comparison exact.
  // Only the band and the entry on each side of it are ever written or read. Once a row lies
  // wholly over the bound, so does every later one (a transposition from the row before costs
  // no less than the substitution that reaches this row).
  bool WithinDistance(const std::u32string_view& a, const std::u32string_view& b,
                      size_t bound) const override {
    const size_t m = a.size();
    const size_t n = b.size();
    if ((m > n ? m - n : n - m) > bound) return false;
    if (m == 0) return true;  // n <= bound
    const size_t over = bound + 1;
    const size_t width = n + 1;
    size_t onStack[3 * kStackWidth];
    std::vector<size_t> onHeap;
    size_t* twoBack = onStack;
    if (width > kStackWidth) {
      onHeap.resize(3 * width);
      twoBack = onHeap.data();
    }
    size_t* previous = twoBack + width;
    size_t* current = previous + width;
    for (size_t j = 0; j <= std::min(n, bound); ++j) previous[j] = j;
    if (bound < n) previous[bound + 1] = over;
    for (size_t i = 1; i <= m; ++i) {
      const size_t low = i > bound ? i - bound : 0;
      const size_t high = std::min(n, i + bound);
      if (low > 0) current[low - 1] = over;
      if (high < n) current[high + 1] = over;
      bool rowOver = true;
      for (size_t j = low; j <= high; ++j) {
        size_t best = i;  // D(i, 0)
        if (j > 0) {
          const size_t substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
          best = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
          if (i >= 2 && j >= 2 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
            best = std::min(best, twoBack[j - 2] + 1);
          }
        }
        current[j] = std::min(best, over);
        rowOver = rowOver && current[j] == over;
      }
      if (rowOver) return false;
      std::swap(twoBack, previous);
      std::swap(previous, current);
    }
    return previous[n] <= bound;
  }

 private:
  // Rows of windows up to this length live on the stack.
  static constexpr size_t kStackWidth = 256;
};

}  // namespace

std::unique_ptr<IDistanceCalculator> MakeDamerauLevenshteinDistanceCalculator() {
  return std::make_unique<DamerauLevenshteinDistanceCalculator>();
}

}  // namespace fuzzysearch
}  // namespace utils
