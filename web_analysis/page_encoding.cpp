/*
 * Chooses how to decode a page body: a byte-order mark at its start decides first, and only a body
 * without one is judged by the charset of its content type, so a mark overrules a header that
 * disagrees. Bodies taken as UTF-16 go through the converter.
 */
#include "web_analysis/page_encoding.h"

#include <algorithm>
#include <iterator>

#include "utils/utf.h"
#include "web_analysis/media_type.h"

namespace web_analysis {

namespace {

// The charset labels that browsers read as UTF-16.
constexpr std::string_view kLittleEndianLabels[] = {
    "csunicode", "iso-10646-ucs-2", "ucs-2", "unicode", "unicodefeff", "utf-16", "utf-16le"};
constexpr std::string_view kBigEndianLabels[] = {"unicodefffe", "utf-16be"};

bool IsOneOf(std::string_view label, const std::string_view* begin, const std::string_view* end) {
  return std::find(begin, end, label) != end;
}

// substr stops at the body's end, so a body shorter than the mark, even an empty one, compares
// unequal.
bool StartsWith(std::string_view body, std::string_view mark) {
  return body.substr(0, mark.size()) == mark;
}

}  // namespace

std::optional<std::string> DecodePageText(std::string_view body, std::string_view contentType) {
  using ::utils::ByteOrder;
  if (StartsWith(body, ::utils::Utf8Bom)) return std::string(body.substr(::utils::Utf8Bom.size()));
  if (StartsWith(body, "\xFE\xFF")) {
    // The mark is cut off before converting, or it would reach the text as U+FEFF: FE FF 00 41
    // gives "A".
    return ::utils::Utf16ToUtf8(body.substr(2), ByteOrder::kBigEndian);
  }
  if (StartsWith(body, "\xFF\xFE")) {
    return ::utils::Utf16ToUtf8(body.substr(2), ByteOrder::kLittleEndian);
  }
  const std::string charset = ParseMediaType(contentType).charset;
  if (IsOneOf(charset, std::begin(kLittleEndianLabels), std::end(kLittleEndianLabels))) {
    return ::utils::Utf16ToUtf8(body, ByteOrder::kLittleEndian);
  }
  if (IsOneOf(charset, std::begin(kBigEndianLabels), std::end(kBigEndianLabels))) {
    return ::utils::Utf16ToUtf8(body, ByteOrder::kBigEndian);
  }
  return std::nullopt;
}

}  // namespace web_analysis
