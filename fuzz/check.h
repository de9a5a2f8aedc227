// Require: the property checks of the fuzz targets. A failed check names its line on stderr and
// aborts, which libFuzzer and the corpus replay report as a finding.
#ifndef FUZZ_CHECK_H_
#define FUZZ_CHECK_H_

#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline void Require(bool condition, int line = __builtin_LINE()) {
  if (condition) return;
  std::fprintf(stderr, "check failed at line %d\n", line);
  std::abort();
}

}  // namespace fuzz

#endif  // FUZZ_CHECK_H_
