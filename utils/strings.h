// Joining, splitting and lower-casing of byte strings. Free functions without state; any thread
// may call them.
#ifndef UTILS_STRINGS_H_
#define UTILS_STRINGS_H_

#include <string>
#include <string_view>
#include <vector>

namespace utils {

// The strings of `range` with `separator` between them; "" for an empty range.
template <typename Range>
std::string Join(const Range& range, std::string_view separator) {
  std::string joined;
  bool first = true;
  for (const auto& piece : range) {
    if (!first) joined.append(separator);
    joined.append(piece);
    first = false;
  }
  return joined;
}

// Cuts the trimmed text at every occurrence of the whole separator (left to right, no
// overlaps), trims each piece and drops the empty ones. White space is what the global locale
// classifies as space. An empty separator gives the trimmed text as the only piece.
std::vector<std::string> Split(const std::string& text, const std::string& separator);

// A copy with every byte passed through tolower (C locale: only 'A' to 'Z' change).
std::string ToLower(std::string_view text);

}  // namespace utils

#endif  // UTILS_STRINGS_H_
