/*
 * Converts object identifiers between BER content octets and dotted text. Both directions work on
 * base-128 groups, seven bits to an octet with bit 7 set while more follow, and both fold the
 * first two arcs into one number, 40a + b. Each builds its result in a local object and hands it
 * over only at the end, so an early error return leaves the caller's value untouched.
 */
#include "source/component/ssl/detail/oid_text.h"

#include "tova/rtl/result_codes.h"

namespace ostrel {
namespace mardel {
namespace asn1 {
namespace {

// Four octets carry 28 bits, so the shift in FormatOid cannot push bits out of 32.
constexpr uint32_t kMaxSubidentifierOctets = 4;
// The largest arc that may take one more digit: 268435455 * 10 + 9 = 2684354559 still fits 32
// bits.
constexpr uint32_t kMaxArcBeforeDigit = 0xFFFFFFF;

void AppendDecimal(tova::string8_t& text, uint32_t number) {
  char digits[10];
  size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  while (count != 0) text.push_back(digits[--count]);
}

// Appends `arc` in base 128, most significant group first, bit 7 on all but the last octet.
void AppendBase128(tova::types::vector_t<unsigned char>& octets, uint32_t arc) {
  // Five groups of seven bits hold any 32-bit arc. 840 is stored as 0x48, 0x06 and written in
  // reverse as 0x86 0x48.
  unsigned char groups[5];
  size_t count = 0;
  do {
    groups[count++] = static_cast<unsigned char>(arc & 0x7f);
    arc >>= 7;
  } while (arc != 0);
  while (count > 1) octets.push_back(static_cast<unsigned char>(groups[--count] | 0x80));
  octets.push_back(groups[0]);
}

}  // namespace

result_code_t FormatOid(const uint8_t* begin, const uint8_t* end, tova::types::variant_t& value) {
  tova::string8_t text(value.allocator());
  uint32_t subidentifier = 0;
  uint32_t octets = 0;
  bool first = true;
  for (const uint8_t* p = begin; p < end; ++p) {
    if (octets == kMaxSubidentifierOctets) return tova::eNotSupported;
    subidentifier = (subidentifier << 7) | (*p & 0x7f);
    ++octets;
    if ((*p & 0x80) != 0) continue;  // unfinished at the very end: dropped
    if (first) {
      // Octet 0x2A is 42, so top is 1 and the text starts "1.2"; 0x55 is 85, which gives "2.5".
      // Only the top arc 2 may have a second arc of 40 or more.
      const uint32_t top = subidentifier < 40 ? 0 : subidentifier < 80 ? 1 : 2;
      AppendDecimal(text, top);
      text.push_back('.');
      AppendDecimal(text, subidentifier - 40 * top);
      first = false;
    } else {
      text.push_back('.');
      AppendDecimal(text, subidentifier);
    }
    subidentifier = 0;
    octets = 0;
  }
  value.set_string8(std::move(text));
  return tova::sOk;
}

result_code_t FormatOid(const Reader& reader, tova::types::variant_t& value) {
  ByteSpan content;
  const result_code_t rc = GetContentSpan(reader, content);
  if (rc != tova::sOk) return rc;
  return FormatOid(content.begin, content.end, value);
}

result_code_t EncodeOid(std::string_view text, tova::types::vector_t<unsigned char>& octets) {
  tova::types::vector_t<unsigned char> encoded(octets.allocator());
  size_t i = 0;
  size_t arcIndex = 0;
  uint32_t firstArc = 0;
  while (i < text.size()) {
    if (text[i] == '.') return tova::eInvalidArgument;  // empty arc
    uint32_t arc = 0;
    for (; i < text.size() && text[i] != '.'; ++i) {
      if (text[i] < '0' || text[i] > '9') return tova::eInvalidArgument;
      if (arc > kMaxArcBeforeDigit) return tova::eBufferTooSmall;
      arc = arc * 10 + static_cast<uint32_t>(text[i] - '0');
    }
    if (i < text.size()) {
      if (arc > kMaxArcBeforeDigit) return tova::eBufferTooSmall;
      ++i;  // the separator; a trailing one ends the text
    }
    if (arcIndex == 0) {
      firstArc = arc;
    } else if (arcIndex == 1) {
      // Widened to 64 bits because 40 times a large first arc would wrap in 32 and could slip
      // under the limit of one octet.
      const uint64_t combined = 40 * static_cast<uint64_t>(firstArc) + arc;
      if (combined > 255) return tova::eInvalidArgument;
      encoded.push_back(static_cast<unsigned char>(combined));
    } else {
      AppendBase128(encoded, arc);
    }
    ++arcIndex;
  }
  octets.append(encoded.begin(), encoded.end());
  return tova::sOk;
}

}  // namespace asn1
}  // namespace mardel
}  // namespace ostrel
