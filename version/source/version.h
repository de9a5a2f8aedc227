// The framework's four-part version number (major.minor.build.revision): strict parsing of
// "d.d.d.d" texts, comparison and printing. Pure functions; callable from any thread.
#ifndef VERSION_SOURCE_VERSION_H_
#define VERSION_SOURCE_VERSION_H_

#include <cstddef>
#include <cstdint>

#include "host_api/tova/types.h"
#include "tova/rtl/basic_string_view.h"
#include "tova/rtl/small_string.h"

namespace tova {
namespace version {

struct Version {
  uint32_t major;
  uint32_t minor;
  uint32_t build;
  uint32_t revision;
};

// `value` is the number when `ok`, else the failure's result code.
struct DecimalParseResult {
  uint32_t value;
  bool ok;
};

// Exactly four fields of ASCII digits (each at most 4294967295) joined by '.'. Any fault
// throws a tova::exception "Can't parse version" carrying the whole text as "tova.version",
// nested over the exception that described the first fault.
Version ParseVersion(basic_string_view text);

// Takes one field off the front of `remaining`: up to the first of the `count` separators
// (which is consumed), or the whole text when `count` is 0 (`remaining` is then left as it
// is; `separators` may be null). Throws tova::exception "Can't split string" when no
// separator is found, "Can't parse number" when the field is not a decimal number.
uint32_t ParseVersionComponent(basic_string_view& remaining, const char* separators, size_t count);

// Decimal digits only, at most 4294967295; eSyntaxError or eNumericalTypeOverflow by the
// first fault from the left.
DecimalParseResult ParseDecimalUInt32(const char* text, size_t length) noexcept;

// "%u.%u.%u.%u", in place (at most 43 characters).
detail::SmallString47 FormatVersion(Version version) noexcept;

bool operator==(Version a, Version b) noexcept;
inline bool operator!=(Version a, Version b) noexcept { return !(a == b); }
// Part by part from `major`, as unsigned numbers.
bool operator<(Version a, Version b) noexcept;

}  // namespace version
}  // namespace tova

#endif  // VERSION_SOURCE_VERSION_H_
