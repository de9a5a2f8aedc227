// Includes PCRE2's 8-bit interface for the regular-expression wrapper and its callers.
#ifndef UTILS_REGEX_PCRE2_API_H_
#define UTILS_REGEX_PCRE2_API_H_

#ifndef PCRE2_CODE_UNIT_WIDTH
#define PCRE2_CODE_UNIT_WIDTH 8
#endif
#include <pcre2.h>

#endif  // UTILS_REGEX_PCRE2_API_H_
