/*
 * Turns dotted text into four numbers, and prints and compares them. ParseVersion passes one
 * shrinking view from call to call; ParseVersionComponent cuts a field off it and has
 * ParseDecimalUInt32 read the digits. The number parser reports faults by value, the component
 * turns them into exceptions, and ParseVersion wraps these once with the whole text.
 */
#include "version/source/version.h"

#include <cstdio>
#include <exception>
#include <utility>

#include "tova/rtl/basic_string.h"
#include "tova/rtl/error_handling/exception.h"
#include "tova/rtl/error_handling/property_info.h"
#include "tova/rtl/result_codes.h"

namespace tova {
namespace version {
namespace {

// Location of every failure thrown here.
constexpr char kSourceFile[] = "version/source/version";
// Fixed numbers that are reported as the failure's location, so moving code does not change them;
// version_test.cpp expects these values.
constexpr int32_t kSplitLine = 44;
constexpr int32_t kNumberLine = 54;
constexpr int32_t kVersionLine = 71;

[[noreturn]] void ThrowFailure(int32_t line, basic_string_view message) {
  throw tova::exception(source_location{kSourceFile, line}, message, 3u);
}

}  // namespace

Version ParseVersion(basic_string_view text) {
  try {
    basic_string_view remaining = text;
    Version version;
    // The order of these calls is the order of the fields, since each one moves `remaining` on.
    version.major = ParseVersionComponent(remaining, ".", 1);
    version.minor = ParseVersionComponent(remaining, ".", 1);
    version.build = ParseVersionComponent(remaining, ".", 1);
    // Takes all that is left, so a fifth field is refused as a bad number.
    version.revision = ParseVersionComponent(remaining, nullptr, 0);
    return version;
  } catch (...) {
    string8_t copy(text.data(), text.size());
    tova::exception failure(source_location{kSourceFile, kVersionLine}, "Can't parse version",
                            property_info<property_keys::Version>{std::move(copy)});
    // Must run inside the handler: it nests the exception being handled at that moment.
    std::throw_with_nested(std::move(failure));
  }
}

uint32_t ParseVersionComponent(basic_string_view& remaining, const char* separators, size_t count) {
  basic_string_view field = remaining;
  if (count > 0) {
    size_t i = 0;
    for (; i < remaining.size(); ++i) {
      const char c = remaining[i];
      size_t s = 0;
      while (s < count && separators[s] != c) ++s;
      if (s < count) break;
    }
    // Thrown before `remaining` is changed.
    if (i == remaining.size()) ThrowFailure(kSplitLine, "Can't split string");
    field = remaining.substr(0, i);
    // Drops the field and its separator. `field` still points at the same characters, but
    // `remaining` has moved on even if the number then fails.
    remaining.remove_prefix(i + 1);
  }
  const DecimalParseResult parsed = ParseDecimalUInt32(field.data(), field.size());
  if (!parsed.ok) ThrowFailure(kNumberLine, "Can't parse number");
  return parsed.value;
}

DecimalParseResult ParseDecimalUInt32(const char* text, size_t length) noexcept {
  if (length == 0) return {static_cast<uint32_t>(eSyntaxError), false};
  uint32_t accumulator = 0;
  for (size_t i = 0; i < length; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return {static_cast<uint32_t>(eSyntaxError), false};
    const uint32_t digit = static_cast<uint32_t>(c - '0');
    // 0x19999999 is 429496729, the largest value that can take another digit, and then only up to
    // 5. For "4294967296" the accumulator is 429496729 before the final 6, so it is refused; a
    // final 5 gives exactly 4294967295.
    if (accumulator > 0x19999998u && (accumulator != 0x19999999u || digit > 5)) {
      return {static_cast<uint32_t>(eNumericalTypeOverflow), false};
    }
    accumulator = accumulator * 10 + digit;
  }
  return {accumulator, true};
}

detail::SmallString47 FormatVersion(Version version) noexcept {
  char buffer[48];
  const int n = std::snprintf(buffer, sizeof(buffer), "%u.%u.%u.%u", version.major, version.minor,
                              version.build, version.revision);
  detail::SmallString47 text;
  // At most 43 characters: always in place, so the append cannot fail.
  text.append(buffer, static_cast<size_t>(n));
  return text;
}

bool operator==(Version a, Version b) noexcept {
  return a.major == b.major && a.minor == b.minor && a.build == b.build && a.revision == b.revision;
}

bool operator<(Version a, Version b) noexcept {
  // The first differing part decides.
  if (a.major != b.major) return a.major < b.major;
  if (a.minor != b.minor) return a.minor < b.minor;
  if (a.build != b.build) return a.build < b.build;
  return a.revision < b.revision;
}

}  // namespace version
}  // namespace tova
