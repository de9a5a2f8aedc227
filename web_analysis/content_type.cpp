#include "web_analysis/content_type.h"

#include <boost/regex.hpp>
#include <cstring>
#include <string>
#include <string_view>

#include "web_analysis/media_type.h"

namespace web_analysis {

namespace {

constexpr size_t kWindowSize = 10240;
constexpr size_t kFilteredSize = 256;

// White space of the classic locale.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The window with every comment ("<!--" to the first "-->" after it) and every run of white
// space folded to one space, left to right, cut to kFilteredSize bytes. An opening mark that no
// "-->" follows stays as it is. Linear: a comment found is skipped whole, and once a search
// finds no "-->" none follows any later opening mark either.
std::string Filtered(std::string_view window) {
  std::string filtered;
  size_t close = 0;  // npos once no "-->" is left
  size_t at = 0;
  while (at < window.size() && filtered.size() < kFilteredSize) {
    if (IsSpace(window[at])) {
      while (at < window.size() && IsSpace(window[at])) ++at;
      filtered += ' ';
      continue;
    }
    if (close != std::string_view::npos && window.compare(at, 4, "<!--") == 0) {
      close = window.find("-->", at + 4);
      if (close != std::string_view::npos) {
        filtered += ' ';
        at = close + 3;
        continue;
      }
    }
    filtered += window[at++];
  }
  return filtered;  // one byte a step: never more than kFilteredSize
}

const boost::regex& HtmlMarker() {
  static const boost::regex marker(
      "<(?:!doctype\\s+html|head|title|html|body|meta|script|table)[/>\\s]"
      "|<a\\s[^<>/]*href\\s*=|<img\\s[^<>/]*src\\s*=",
      boost::regex::perl | boost::regex::icase);
  return marker;
}

bool Equals(const char* text, size_t length, const char* literal) {
  const size_t literalLength = std::strlen(literal);
  return length == literalLength && std::memcmp(text, literal, length) == 0;
}

}  // namespace

const char* ContentTypeToString(ContentType type) {
  switch (type) {
    case ContentType::HTML:
      return "HTML";
    case ContentType::JavaScript:
      return "JavaScript";
    default:
      return "Unknown";
  }
}

bool IsJavaScriptMimeType(const char* text, size_t length) {
  return Equals(text, length, "text/javascript") || Equals(text, length, "application/javascript");
}

bool IsHtmlMimeType(const char* text, size_t length) {
  const std::string essence = ParseMediaType(std::string_view(text, length)).essence;
  return essence == "text/html" || essence == "application/xhtml+xml";
}

bool IsHtmlContent(const char* text, size_t length) {
  const std::string filtered =
      Filtered(std::string_view(text, length < kWindowSize ? length : kWindowSize));
  return boost::regex_search(filtered, HtmlMarker());
}

}  // namespace web_analysis
