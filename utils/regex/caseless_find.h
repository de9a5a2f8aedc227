// Caseless search of a literal text, answering exactly as a search of "(?i)" followed by the
// escaped text through Regex would, in time linear in both texts: code points compare by the
// caseless classes of PCRE2's Unicode tables (case sets such as K, k and the Kelvin sign
// included), and bytes that are not well-formed UTF-8 match nothing, as the wrapper's invalid-
// UTF barriers do. Free functions over a constant table; any thread may call them.
#ifndef UTILS_REGEX_CASELESS_FIND_H_
#define UTILS_REGEX_CASELESS_FIND_H_

#include <cstddef>
#include <string_view>

namespace utils {
namespace regex {
namespace pcre2 {

// True when `subject` holds `what` regardless of case. `what` is a text the wrapper compiles
// (well-formed UTF-8); an empty `what` is found everywhere.
bool CaselessFind(std::string_view what, std::string_view subject);

// Throws the Exception that CheckPattern("(?i)" + Escape(what)) would throw. Such a pattern of a
// well-formed UTF-8 text fails only when it is too large, which takes five times the bound
// below: a well-formed text within it is not compiled.
void CheckCaselessPattern(std::string_view what);

// The longest well-formed text CheckCaselessPattern passes without compiling it. PCRE2 gives at
// most 3 code units to a byte of the text (a letter of a case set such as K, k and the Kelvin
// sign), and refuses a compiled pattern only beyond 65535 of them: about 21,800 bytes.
constexpr size_t kCaselessCheckFreeBytes = 4096;

// The member every code point of `c`'s caseless class folds to: the class's smallest.
char32_t CaselessFold(char32_t c);

}  // namespace pcre2
}  // namespace regex
}  // namespace utils

#endif  // UTILS_REGEX_CASELESS_FIND_H_
