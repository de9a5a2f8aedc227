// Caseless search of a literal text, answering exactly as a search of "(?i)" followed by the
// escaped text through Regex would, in time linear in both texts: code points compare by the
// caseless classes of PCRE2's Unicode tables (case sets such as K, k and the Kelvin sign
// included), and bytes that are not well-formed UTF-8 match nothing, as the wrapper's invalid-
// UTF barriers do. Free functions over a constant table; any thread may call them.
#ifndef UTILS_REGEX_CASELESS_FIND_H_
#define UTILS_REGEX_CASELESS_FIND_H_

#include <string_view>

namespace utils {
namespace regex {
namespace pcre2 {

// True when `subject` holds `what` regardless of case. `what` is a text the wrapper compiles
// (well-formed UTF-8); an empty `what` is found everywhere.
bool CaselessFind(std::string_view what, std::string_view subject);

// The member every code point of `c`'s caseless class folds to: the class's smallest.
char32_t CaselessFold(char32_t c);

}  // namespace pcre2
}  // namespace regex
}  // namespace utils

#endif  // UTILS_REGEX_CASELESS_FIND_H_
