// Line normalisation of page texts: every line (cut at line feeds) loses the tabs, vertical
// tabs, carriage returns and blanks at both of its ends, lines left empty are dropped and the
// others are joined with single line feeds. One forward pass; the in-place form allocates
// nothing. Free functions without state; any thread may call them.
#ifndef UTILS_LINES_H_
#define UTILS_LINES_H_

#include <string>
#include <string_view>

namespace utils {

// `destination` becomes the normalised `source`; both may be the same string.
void NormalizeLines(const std::string& source, std::string& destination);
std::string NormalizeLinesCopy(std::string_view text);
void NormalizeLinesInPlace(std::string& text);

}  // namespace utils

#endif  // UTILS_LINES_H_
