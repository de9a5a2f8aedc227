/*
 * Diffs the key sequences of a corpus pair by pair, in both directions, and leaves counting a
 * pair's changes until GetCounters asks.
 */
#include "tools/template_generator/pair_diff.h"

#include <utility>

namespace web_analysis {
namespace classification {

strings::Counters PairDiff::GetCounters() {
  if (!countersReady) {
    counters = strings::CountChanges(changes);
    countersReady = true;
  }
  return counters;
}

std::vector<PairDiff> DiffAllPairs(const std::vector<strings::Keys>& sequences) {
  std::vector<PairDiff> pairs;
  const size_t n = sequences.size();
  if (n > 1) pairs.reserve(n * (n - 1));
  for (size_t i = 0; i < n; ++i) {
    // Three sequences give (0,1), (0,2), (1,0), (1,2), (2,0), (2,1): six records, the 3 * 2
    // reserved above.
    for (size_t j = 0; j < n; ++j) {
      if (i == j) continue;
      PairDiff pair;
      pair.first = i;
      pair.second = j;
      pair.changes = strings::Diff(sequences[i], sequences[j]);
      pairs.push_back(std::move(pair));
    }
  }
  return pairs;
}

}  // namespace classification
}  // namespace web_analysis
