#include "utils/strings.h"

#include <algorithm>
#include <boost/algorithm/string/finder.hpp>
#include <boost/algorithm/string/iter_find.hpp>
#include <boost/algorithm/string/trim.hpp>
#include <cctype>

namespace utils {

std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  std::vector<std::string> pieces;
  std::string trimmed = boost::algorithm::trim_copy(text);
  if (trimmed.empty()) return pieces;
  if (separator.empty()) {
    pieces.push_back(std::move(trimmed));
    return pieces;
  }
  boost::algorithm::iter_split(pieces, trimmed, boost::algorithm::first_finder(separator));
  for (std::string& piece : pieces) boost::algorithm::trim(piece);
  pieces.erase(std::remove_if(pieces.begin(), pieces.end(),
                              [](const std::string& piece) { return piece.empty(); }),
               pieces.end());
  return pieces;
}

std::string ToLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace utils
