// Any bytes as UTF-8 and, in groups of four, as UTF-32. Decoding never gives more code points
// than bytes nor a forbidden one (surrogate, noncharacter, above U+10FFFF); text that is
// well-formed UTF-8 without noncharacters (checked here by the standard's table of well-formed
// sequences) decodes to one code point per sequence and encodes back to itself, and any decoding
// encodes to well-formed UTF-8 that decodes to the same code points. Encoding replaces the
// forbidden values up to U+FFFF and above U+10FFFF and keeps the others. The same bytes as UTF-16
// of either byte order convert to well-formed UTF-8 of one code point per unit or surrogate pair
// (and one for an odd last byte), which, without unpaired surrogates, encodes back to the
// bytes. The mark helpers add and strip three bytes, in place as in a copy.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "testing/web_analysis/utf16_bytes.h"
#include "utils/utf.h"

namespace {

using fuzz::Require;

constexpr char32_t kReplacement = 0xFFFD;
constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool IsForbidden(char32_t c) {
  return (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF || (c >= 0xFDD0 && c <= 0xFDEF) ||
         (c & 0xFFFE) == 0xFFFE;
}

// Length of the well-formed sequence at `at` (0 for none), and its code point.
size_t WellFormedAt(const uint8_t* s, size_t size, size_t at, char32_t& code) {
  const uint8_t b0 = s[at];
  const size_t left = size - at;
  auto in = [&](size_t i, uint8_t low, uint8_t high) {
    return i < left && s[at + i] >= low && s[at + i] <= high;
  };
  if (b0 <= 0x7F) {
    code = b0;
    return 1;
  }
  if (b0 >= 0xC2 && b0 <= 0xDF && in(1, 0x80, 0xBF)) {
    code = (b0 & 0x1Fu) << 6 | (s[at + 1] & 0x3Fu);
    return 2;
  }
  const bool three =
      (b0 == 0xE0 && in(1, 0xA0, 0xBF)) || ((b0 >= 0xE1 && b0 <= 0xEC) && in(1, 0x80, 0xBF)) ||
      (b0 == 0xED && in(1, 0x80, 0x9F)) || ((b0 >= 0xEE && b0 <= 0xEF) && in(1, 0x80, 0xBF));
  if (three && in(2, 0x80, 0xBF)) {
    code = (b0 & 0x0Fu) << 12 | (s[at + 1] & 0x3Fu) << 6 | (s[at + 2] & 0x3Fu);
    return 3;
  }
  const bool four = (b0 == 0xF0 && in(1, 0x90, 0xBF)) ||
                    ((b0 >= 0xF1 && b0 <= 0xF3) && in(1, 0x80, 0xBF)) ||
                    (b0 == 0xF4 && in(1, 0x80, 0x8F));
  if (four && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF)) {
    code = (b0 & 0x07u) << 18 | (s[at + 1] & 0x3Fu) << 12 | (s[at + 2] & 0x3Fu) << 6 |
           (s[at + 3] & 0x3Fu);
    return 4;
  }
  return 0;
}

// The code points of well-formed text; false for any other text.
bool DecodeWellFormed(std::string_view text, std::u32string& out) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  for (size_t at = 0; at < text.size();) {
    char32_t code = 0;
    const size_t length = WellFormedAt(s, text.size(), at, code);
    if (length == 0) return false;
    out.push_back(code);
    at += length;
  }
  return true;
}

bool HasForbidden(const std::u32string& text) {
  for (char32_t c : text) {
    if (IsForbidden(c)) return true;
  }
  return false;
}

void CheckUtf8(std::string_view text) {
  const std::u32string decoded = utils::Utf8ToUtf32(text);
  Require(decoded.size() <= text.size());
  for (char32_t c : decoded) Require(!IsForbidden(c));
  const std::string encoded = utils::Utf32ToUtf8(decoded);
  Require(utils::Utf8ToUtf32(encoded) == decoded);
  std::u32string strict;
  if (DecodeWellFormed(text, strict) && !HasForbidden(strict)) {
    Require(decoded == strict);
    Require(encoded == text);
  }
  std::u32string again;
  Require(DecodeWellFormed(encoded, again) && again == decoded);
}

void CheckUtf32(const uint8_t* data, size_t size) {
  std::u32string values(size / 4, U'\0');
  if (!values.empty()) std::memcpy(values.data(), data, values.size() * 4);
  // Values above U+FFFF are encoded as they are, noncharacters included; decoding replaces those.
  std::u32string encodable = values;
  std::u32string decodable = values;
  for (size_t i = 0; i < values.size(); ++i) {
    if (IsForbidden(values[i]) && (values[i] <= 0xFFFF || values[i] > 0x10FFFF)) {
      encodable[i] = kReplacement;
    }
    if (IsForbidden(values[i])) decodable[i] = kReplacement;
  }
  const std::string encoded = utils::Utf32ToUtf8(values);
  std::u32string wellFormed;
  Require(DecodeWellFormed(encoded, wellFormed) && wellFormed == encodable);
  Require(utils::Utf8ToUtf32(encoded) == decodable);
}

void CheckUtf16(std::string_view bytes) {
  std::u16string little(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < little.size(); ++i) {
    little[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                      static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
  }
  std::string appended;
  utils::AppendUtf16AsUtf8(little, appended);
  for (utils::ByteOrder order : {utils::ByteOrder::kLittleEndian, utils::ByteOrder::kBigEndian}) {
    const std::string converted = utils::Utf16ToUtf8(bytes, order);
    std::u32string codes;
    Require(DecodeWellFormed(converted, codes));
    Require(codes.size() <= bytes.size() / 2 + bytes.size() % 2);
    if (order == utils::ByteOrder::kLittleEndian) {
      Require(converted.substr(0, appended.size()) == appended);
      Require(converted.size() == appended.size() + (bytes.size() % 2 ? 3 : 0));
    }
    // U+FFFD stands for whatever was unpaired; without any the units come back.
    bool replaced = false;
    for (char32_t c : codes) replaced = replaced || c == kReplacement;
    if (!replaced) Require(web_testing::Utf16Bytes(codes, order) == bytes);
  }
}

void CheckMark(std::string_view text) {
  const std::string added = utils::AddUtf8Bom(text);
  Require(added.size() == text.size() + kBom.size() && added.substr(kBom.size()) == text);
  Require(std::string_view(added).substr(0, kBom.size()) == kBom);
  Require(utils::StripUtf8Bom(added) == text);

  const bool marked = text.substr(0, kBom.size()) == kBom;
  const std::string stripped = utils::StripUtf8Bom(text);
  Require(stripped == text.substr(marked ? kBom.size() : 0));

  std::string inPlace(text);
  utils::AddUtf8BomInPlace(inPlace);
  Require(inPlace == added);
  inPlace = std::string(text);
  utils::StripUtf8BomInPlace(inPlace);
  Require(inPlace == stripped);
  Require(utils::Utf8Bom == kBom);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The input's own bytes, exactly: a read past them is caught.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckUtf8(text);
  CheckUtf32(data, size);
  CheckUtf16(text);
  CheckMark(text);
  return 0;
}
