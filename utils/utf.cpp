#include "utils/utf.h"

#include <cstdint>

namespace utils {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr std::string_view kBom = "\xEF\xBB\xBF";

inline bool IsContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// Surrogates, values above U+10FFFF and noncharacters.
inline bool IsForbidden(char32_t c) {
  return (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF || (c >= 0xFDD0 && c <= 0xFDEF) ||
         (c & 0xFFFF) >= 0xFFFE;
}

// Length of the sequence a lead byte opens; 0 for a byte that opens none.
inline size_t SequenceLength(uint8_t lead) {
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

constexpr char32_t kLowestOf[5] = {0, 0, 0x80, 0x800, 0x10000};
constexpr uint8_t kLeadMask[5] = {0, 0, 0x1F, 0x0F, 0x07};

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | c >> 6));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c >= 0x10000 && c <= 0x10FFFF) {
    out.push_back(static_cast<char>(0xF0 | c >> 18));
    out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if ((c >= 0xD800 && c <= 0xDFFF) || (c >= 0xFDD0 && c <= 0xFDEF) || c >= 0xFFFE) {
    out.append("\xEF\xBF\xBD", 3);
  } else {
    out.push_back(static_cast<char>(0xE0 | c >> 12));
    out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

const std::string Utf8Bom(kBom);

std::u32string Utf8ToUtf32(std::string_view text) {
  // Never more code points than bytes: decode into a buffer of that size, then cut it.
  std::u32string out(text.size(), U'\0');
  char32_t* write = out.data();
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const size_t size = text.size();
  size_t pos = 0;
  while (pos < size) {
    const uint8_t lead = bytes[pos];
    if (lead < 0x80) {
      *write++ = lead;
      ++pos;
      continue;
    }
    const size_t length = SequenceLength(lead);
    if (length == 0) {
      *write++ = kReplacement;
      ++pos;
      continue;
    }
    // Read the continuation bytes that are there; the first byte of another form, or the end
    // of the text, ends the sequence with U+FFFD and decoding resumes at that byte.
    const size_t available = size - pos < length ? size - pos : length;
    char32_t value = lead & kLeadMask[length];
    size_t next = pos + 1;
    while (next < pos + available && IsContinuation(bytes[next])) {
      value = value << 6 | (bytes[next] & 0x3F);
      ++next;
    }
    if (next != pos + length || value < kLowestOf[length] || IsForbidden(value)) {
      value = kReplacement;
    }
    *write++ = value;
    pos = next;
  }
  out.resize(static_cast<size_t>(write - out.data()));
  return out;
}

std::string Utf32ToUtf8(const std::u32string& text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) AppendUtf8(c, out);
  return out;
}

std::string StripUtf8Bom(std::string_view text) {
  if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
  return std::string(text);
}

void StripUtf8BomInPlace(std::string& text) {
  if (std::string_view(text).substr(0, kBom.size()) == kBom) text.erase(0, kBom.size());
}

std::string AddUtf8Bom(std::string_view text) {
  std::string out;
  out.reserve(kBom.size() + text.size());
  out.append(kBom).append(text);
  return out;
}

void AddUtf8BomInPlace(std::string& text) { text.insert(0, kBom); }

}  // namespace utils
