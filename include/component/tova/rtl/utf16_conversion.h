// Decoding of a narrow multibyte text (in the process's current character-type locale) into a
// UTF-16 framework string, as used for exception descriptions. Callable from any thread; the
// result depends on the locale.
#ifndef TOVA_RTL_UTF16_CONVERSION_H_
#define TOVA_RTL_UTF16_CONVERSION_H_

#include "tova/rtl/basic_string.h"

namespace tova {
namespace text {

// A UTF-16 string without allocator holding the decoded text; empty for null or "". Throws
// std::bad_cast for an invalid or incomplete sequence (no partial result), std::bad_alloc when
// the result cannot be allocated.
string16_t ConvertToUtf16(const char* const& text);

}  // namespace text
}  // namespace tova

#endif  // TOVA_RTL_UTF16_CONVERSION_H_
