// Pronounceable made-up words for benchmark fixtures (host labels, substrings): `count`
// consonant-vowel syllables, a third of them closed by one more consonant. Deterministic for a
// given generator state; the caller owns the generator.
#ifndef BENCH_SYLLABLES_H_
#define BENCH_SYLLABLES_H_

#include <random>
#include <string>

namespace mardel_bench {

inline std::string Syllables(std::mt19937& rng, int count) {
  static const char kConsonants[] = "bcdfghklmnprstvwz";
  static const char kVowels[] = "aeiouy";
  std::string out;
  for (int i = 0; i < count; ++i) {
    out.push_back(kConsonants[rng() % (sizeof kConsonants - 1)]);
    out.push_back(kVowels[rng() % (sizeof kVowels - 1)]);
    if (rng() % 3 == 0) out.push_back(kConsonants[rng() % (sizeof kConsonants - 1)]);
  }
  return out;
}

}  // namespace mardel_bench

#endif  // BENCH_SYLLABLES_H_
