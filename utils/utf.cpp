/*
 * Converts text between UTF-8, UTF-16 and UTF-32, handles the UTF-8 byte order mark and measures
 * the first UTF-8 sequence of a text. Conversions do not fail: bad input becomes U+FFFD and work
 * goes on after it. Both UTF-16 entry points share one loop, and all UTF-8 output of the
 * converters goes through AppendUtf8, which checks nothing, so its callers replace bad values
 * first. WellFormedUtf8Length has its own byte ranges and does not use the decoder's tables.
 */
#include "utils/utf.h"

#include <cstdint>

namespace utils {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr std::string_view kBom = "\xEF\xBB\xBF";

inline bool IsContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// Surrogates, values above U+10FFFF and noncharacters.
inline bool IsForbidden(char32_t c) {
  // The last test catches the final two values of each plane: 0x1FFFF & 0xFFFF is 0xFFFF.
  return (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF || (c >= 0xFDD0 && c <= 0xFDEF) ||
         (c & 0xFFFF) >= 0xFFFE;
}

// Length of the sequence a lead byte opens; 0 for a byte that opens none.
inline size_t SequenceLength(uint8_t lead) {
  // Looks at the bit pattern only. C0 and F7 pass here, and the decoder rejects them later by the
  // value they produce.
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

// Both tables are indexed by sequence length, 2 to 4; the first two entries only fill the gap. A
// value below its entry is overlong: C0 80 decodes to 0, below 0x80.
constexpr char32_t kLowestOf[5] = {0, 0, 0x80, 0x800, 0x10000};
constexpr uint8_t kLeadMask[5] = {0, 0, 0x1F, 0x0F, 0x07};

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Appends the code points of `count` UTF-16 units, unit i read by `unitAt(i)`.
template <typename UnitAt>
void AppendUtf16Units(size_t count, const UnitAt& unitAt, std::string& out) {
  // A lower bound, as each unit yields at least one byte; a pair yields four.
  out.reserve(out.size() + count);
  size_t i = 0;
  while (i < count) {
    const char32_t unit = unitAt(i++);
    // The next unit is only peeked at, so after a lone high surrogate it is read again in its own
    // right: D800 0041 gives U+FFFD, then "A".
    if (IsHighSurrogate(unit) && i < count && IsLowSurrogate(unitAt(i))) {
      const char32_t low = unitAt(i++);
      // For D83D DE00 this is 0x10000 + 0xF400 + 0x200 = 0x1F600.
      AppendUtf8(0x10000 + ((unit & 0x3FF) << 10) + (low & 0x3FF), out);
    } else {
      AppendUtf8(IsHighSurrogate(unit) || IsLowSurrogate(unit) ? kReplacement : unit, out);
    }
  }
}

}  // namespace

// Built during program start-up, whereas kBom is a compile-time constant, so the functions here
// use kBom and do not depend on initialization order.
const std::string Utf8Bom(kBom);

// The value must already be a valid scalar, since a surrogate would be encoded as it stands.
// U+20AC takes the third branch and gives E2 82 AC.
void AppendUtf8(char32_t scalar, std::string& out) {
  if (scalar < 0x80) {
    out.push_back(static_cast<char>(scalar));
  } else if (scalar < 0x800) {
    out.push_back(static_cast<char>(0xC0 | scalar >> 6));
    out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
  } else if (scalar < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | scalar >> 12));
    out.push_back(static_cast<char>(0x80 | (scalar >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | scalar >> 18));
    out.push_back(static_cast<char>(0x80 | (scalar >> 12 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (scalar >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
  }
}

void AppendUtf16AsUtf8(std::u16string_view units, std::string& out) {
  AppendUtf16Units(
      units.size(), [units](size_t i) { return char32_t{units[i]}; }, out);
}

std::string Utf16ToUtf8(std::string_view bytes, ByteOrder order) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  // Offset of the high byte within a unit; 1 - high is then the offset of the low byte.
  const size_t high = order == ByteOrder::kBigEndian ? 0 : 1;
  std::string out;
  AppendUtf16Units(
      bytes.size() / 2,
      [data, high](size_t i) { return char32_t{data[2 * i + high]} << 8 | data[2 * i + 1 - high]; },
      out);
  if (bytes.size() % 2 != 0) AppendUtf8(kReplacement, out);
  return out;
}

std::u32string Utf8ToUtf32(std::string_view text) {
  // Never more code points than bytes: decode into a buffer of that size, then cut it.
  std::u32string out(text.size(), U'\0');
  // Each pass consumes at least one byte and writes one code point, so the pointer cannot run past
  // the buffer.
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
    // The first test covers both a cut-off sequence and a wrong byte inside it. A complete but
    // forbidden sequence is consumed whole, so ED A0 80 gives a single U+FFFD.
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
  // Above U+FFFF only values beyond U+10FFFF are replaced.
  for (char32_t c : text) {
    // U+1FFFE is therefore written out, though Utf8ToUtf32 would replace it when reading it back.
    AppendUtf8(c > 0x10FFFF || (c <= 0xFFFF && IsForbidden(c)) ? kReplacement : c, out);
  }
  return out;
}

std::string StripUtf8Bom(std::string_view text) {
  // substr stops at the end of the text, so one shorter than the mark simply compares unequal.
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

// The text must not be empty, as its first byte is read before any size check. The value in bad
// has meaning only when 0 is returned. Noncharacters count as well-formed here.
size_t WellFormedUtf8Length(std::string_view text, size_t& bad) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(0);
  bad = 1;
  if (lead < 0x80) return 1;
  size_t length = 0;
  // Bounds for the second byte, narrowed for some leads: E0 needs A0 or more and F0 needs 90 or
  // more to exclude overlong forms, ED stops at 9F before the surrogates, and F4 stops at 8F,
  // which ends at U+10FFFF.
  uint8_t low = 0x80;
  uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  for (size_t i = 1; i < length; ++i) {
    if (i >= text.size() || byte(i) < low || byte(i) > high) {
      // The i bytes before this one form an acceptable start: E2 82 at the end of the text gives
      // 2.
      bad = i;
      return 0;
    }
    // Only the second byte has a narrowed range, so later ones go back to 80 to BF.
    low = 0x80;
    high = 0xBF;
  }
  return length;
}

}  // namespace utils
