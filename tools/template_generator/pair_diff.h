// PairDiff: the structural difference of one ordered pair of corpus pages, and the differences
// of every ordered pair of a corpus. Records belong to the caller's thread.
#ifndef TOOLS_TEMPLATE_GENERATOR_PAIR_DIFF_H_
#define TOOLS_TEMPLATE_GENERATOR_PAIR_DIFF_H_

#include <cstdint>
#include <vector>

#include "tools/template_generator/string_diff.h"

namespace web_analysis {
namespace classification {

struct PairDiff {
  // Counts `changes` on the first call only; later calls return the kept counters, even when
  // `changes` has been moved away since.
  strings::Counters GetCounters();

  // Indexes of the two pages in the page list.
  uint64_t first = 0;
  uint64_t second = 0;
  // strings::Diff of the first page's keys against the second's.
  std::vector<strings::Change> changes;
  // Valid once countersReady is set.
  strings::Counters counters;
  bool countersReady = false;
};

// n * (n - 1) records for n sequences, by first index, then by second; (i, i) is skipped.
// Work and memory grow with the square of n.
std::vector<PairDiff> DiffAllPairs(const std::vector<strings::Keys>& sequences);

}  // namespace classification
}  // namespace web_analysis

#endif  // TOOLS_TEMPLATE_GENERATOR_PAIR_DIFF_H_
