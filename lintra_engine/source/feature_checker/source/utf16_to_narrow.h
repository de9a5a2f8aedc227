// Narrowing of a UTF-16 framework string into the process's current character-type locale,
// one code point at a time through the system library's wcrtomb. Any thread; the result
// depends on the locale, which this module never sets.
#ifndef LINTRA_ENGINE_SOURCE_FEATURE_CHECKER_SOURCE_UTF16_TO_NARROW_H_
#define LINTRA_ENGINE_SOURCE_FEATURE_CHECKER_SOURCE_UTF16_TO_NARROW_H_

#include "tova/rtl/basic_string.h"

namespace ostrel {
namespace anti_phishing {

// Surrogate pairs become one code point, a lone surrogate stays a code point of its own, a NUL
// unit becomes a NUL byte. A code point the locale cannot write (or writes as nothing) throws
// std::bad_cast; exhausted memory throws std::bad_alloc. The result has no allocator.
tova::string8_t Utf16ToNarrow(const tova::string16_t& text);

}  // namespace anti_phishing
}  // namespace ostrel

#endif  // LINTRA_ENGINE_SOURCE_FEATURE_CHECKER_SOURCE_UTF16_TO_NARROW_H_
