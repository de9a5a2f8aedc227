// The framework's own value formatter: texts and unsigned integers appended to a target string
// under format settings (width, base, precision, alignment, fill, base prefix), and the
// module version quad. Writers work only on the caller's target; any thread, one target at a
// time. The fill conversion follows the current LC_CTYPE locale.
#ifndef TOVA_RTL_FORMAT_H_
#define TOVA_RTL_FORMAT_H_

#include <cstddef>
#include <cstdint>

#include "host_api/tova/types.h"
#include "tova/rtl/basic_string.h"
#include "tova/rtl/module_version.h"
#include "tova/rtl/small_string.h"

namespace tova {
namespace format {

struct FormatSpec {
  // Minimum number of characters of prefix and text together; 0 = no padding.
  uint32_t width = 0;
  // Base of integers, 2 to 36.
  int32_t base = 10;
  // Maximum number of characters taken from a NUL-terminated text; negative = no limit.
  int32_t precision = -1;
  // Positive: padding before the prefix; 0: between prefix and text; negative: after the text.
  int32_t align = 1;
  char32_t fill = U' ';
  // Without a caller's prefix: "0x" for base 16, "0" for base 8.
  bool showBase = false;
};

// Appends prefix and text, padded with the fill to the width. A fill without a one-byte form
// in the current locale drops the padding. Throws what the target's growth throws.
void WriteFormatted(detail::SmallString& target, const FormatSpec& spec, const char* text,
                    size_t textLength, const char* prefix, size_t prefixLength);
void WriteFormatted(string8_t& target, const FormatSpec& spec, const char* text, size_t textLength,
                    const char* prefix, size_t prefixLength);

// Appends `value` in `base` (lower-case digits) after the caller's prefix, or the showBase
// prefix when the caller gives none. A base outside 2..36 throws std::invalid_argument.
void WriteInteger(detail::SmallString& target, const FormatSpec& spec, uint64_t value,
                  uint64_t base, const char* prefix, size_t prefixLength);
// Base from `spec`, prefix from showBase only.
void WriteInteger(string8_t& target, const FormatSpec& spec, uint64_t value);
// UTF-16 units; the fill pads only when it is below 0x10000.
void WriteInteger(string16_t& target, const FormatSpec& spec, uint32_t value, uint64_t base,
                  const char16_t* prefix, size_t prefixLength);

// Appends the characters of `text` before its NUL (at most precision of them when the
// precision is not negative) under the width; a null pointer is an empty text.
void WriteCString(detail::SmallString& target, const FormatSpec& spec, const char* text);

// Appends the four product-version parts in decimal joined by '.'; returns sOk.
result_code_t FormatVersionQuad(string8_t& target, const ModuleVersionRecord& record);

}  // namespace format
}  // namespace tova

#endif  // TOVA_RTL_FORMAT_H_
