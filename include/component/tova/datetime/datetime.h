// The framework's date-time value: a signed count of 100-nanosecond intervals since
// 1601-01-01 00:00:00 UTC. A plain value; usable from any thread.
#ifndef TOVA_DATETIME_DATETIME_H_
#define TOVA_DATETIME_DATETIME_H_

#include <cstdint>

namespace tova {

struct datetime_t {
  int64_t value;  // trivial, so that typed values can hold it in a union; datetime_t{} is 0

  friend constexpr bool operator==(datetime_t a, datetime_t b) { return a.value == b.value; }
  friend constexpr bool operator!=(datetime_t a, datetime_t b) { return a.value != b.value; }
  friend constexpr bool operator<(datetime_t a, datetime_t b) { return a.value < b.value; }
};

namespace datetime {

constexpr int64_t kTicksPerSecond = 10000000;
// 1970-01-01 00:00:00 UTC in 100-ns intervals since 1601-01-01 00:00:00 UTC.
constexpr int64_t kUnixEpoch = 116444736000000000;

}  // namespace datetime
}  // namespace tova

#endif  // TOVA_DATETIME_DATETIME_H_
