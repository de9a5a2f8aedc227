#include "web_analysis/content_type.h"

#include <boost/regex.hpp>
#include <cstring>
#include <string>

namespace web_analysis {

namespace {

constexpr size_t kWindowSize = 10240;
constexpr size_t kFilteredSize = 256;

// A comment (shortest match) or a run of white space.
const boost::regex& MarkupFiller() {
  static const boost::regex filler("<!--[\\s\\S\\n]*?-->|\\s+");
  return filler;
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

bool IsHtmlContent(const char* text, size_t length) {
  const char* windowEnd = text + (length < kWindowSize ? length : kWindowSize);
  // Each filler match becomes one space, the bytes between are copied; output past the cut
  // cannot change what is kept, so the walk stops there.
  std::string filtered;
  const char* copied = text;
  for (boost::cregex_iterator match(text, windowEnd, MarkupFiller()), end;
       match != end && filtered.size() < kFilteredSize; ++match) {
    filtered.append(copied, (*match)[0].first);
    filtered += ' ';
    copied = (*match)[0].second;
  }
  if (filtered.size() < kFilteredSize) filtered.append(copied, windowEnd);
  if (filtered.size() > kFilteredSize) filtered.resize(kFilteredSize);
  return boost::regex_search(filtered, HtmlMarker());
}

}  // namespace web_analysis
