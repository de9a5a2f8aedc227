/*
 * Cuts text into trimmed pieces and lower-cases bytes. Split makes one SpaceClass and uses it for
 * the whole text and then for each piece, so a single call works with one locale. Pieces stay
 * views into the caller's text until they are copied into the result.
 */
#include "utils/strings.h"

#include <cctype>
#include <locale>
#include <string_view>

namespace utils {

namespace {

// White space as the global locale classifies it; the facet is looked up once per call.
class SpaceClass {
 public:
  SpaceClass() : m_locale(), m_ctype(std::use_facet<std::ctype<char>>(m_locale)) {}
  bool operator()(char c) const { return m_ctype.is(std::ctype_base::space, c); }

  std::string_view Trim(std::string_view text) const {
    while (!text.empty() && (*this)(text.front())) text.remove_prefix(1);
    while (!text.empty() && (*this)(text.back())) text.remove_suffix(1);
    return text;
  }

 private:
  // Must stay declared before m_ctype: members are built in this order, and the facet reference
  // needs a locale that holds the facet.
  std::locale m_locale;
  const std::ctype<char>& m_ctype;
};

}  // namespace

std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  std::vector<std::string> pieces;
  SpaceClass space;
  std::string_view trimmed = space.Trim(text);
  if (trimmed.empty()) return pieces;
  if (separator.empty()) {
    pieces.emplace_back(trimmed);
    return pieces;
  }
  size_t start = 0;
  for (;;) {
    size_t found = trimmed.find(separator, start);
    std::string_view piece = space.Trim(trimmed.substr(
        start, found == std::string_view::npos ? std::string_view::npos : found - start));
    if (!piece.empty()) pieces.emplace_back(piece);
    if (found == std::string_view::npos) break;
    // With "a," this sets start to 2, the text's size; the next find fails and the empty last
    // piece is dropped.
    start = found + separator.size();
  }
  return pieces;
}

std::string ToLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace utils
