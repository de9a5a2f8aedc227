/*
 * Turns bytes into lower-case hexadecimal digits and back, using two tables built at compile time.
 * Encoding goes through ToHexInto, which handles blocks of 16 bytes with SSE2 where present and
 * the remainder from the pair table. Decoding goes through FromHex, which looks up each digit with
 * HexDigitValue and throws on the first bad one. The string and vector forms only size the buffer
 * and call these two.
 */
#include "utils/hex.h"

#include <array>
#include <cstring>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "utils/message_builder.h"

namespace utils {
namespace {

constexpr char kDigits[] = "0123456789abcdef";
constexpr uint8_t kInvalid = 0xFF;

constexpr std::array<uint8_t, 256> MakeDigitTable() {
  std::array<uint8_t, 256> table{};
  // Zero is the value of a real digit, so bytes that are no digit need a mark of their own.
  for (auto& entry : table) entry = kInvalid;
  for (int i = 0; i < 10; ++i) table['0' + i] = static_cast<uint8_t>(i);
  for (int i = 0; i < 6; ++i) {
    table['a' + i] = static_cast<uint8_t>(10 + i);
    table['A' + i] = static_cast<uint8_t>(10 + i);
  }
  return table;
}

constexpr std::array<uint8_t, 256> kDigitTable = MakeDigitTable();

// The two digits of every byte value, side by side.
constexpr std::array<char, 512> MakePairTable() {
  std::array<char, 512> table{};
  // Byte 0x3A (58) fills entries 116 and 117 with '3' and 'a'.
  for (int byte = 0; byte < 256; ++byte) {
    table[2 * byte] = kDigits[byte >> 4];
    table[2 * byte + 1] = kDigits[byte & 0x0F];
  }
  return table;
}

constexpr std::array<char, 512> kPairTable = MakePairTable();

}  // namespace

void ToHexInto(const void* data, size_t length, char* out) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  size_t i = 0;
#if defined(__SSE2__)
  // 16 bytes at a time: the nibbles side by side, each made a digit ('0' + n, and 39 more
  // from 'a' on).
  const __m128i low = _mm_set1_epi8(0x0F);
  const __m128i nine = _mm_set1_epi8(9);
  const __m128i zero = _mm_set1_epi8('0');
  const __m128i letters = _mm_set1_epi8('a' - '0' - 10);
  auto digits = [&](__m128i nibbles) {
    // The comparison gives all ones or zero per byte, so the 39 is added only above nine: nibble
    // 11 becomes 48 + 11 + 39 = 98, 'b'.
    const __m128i above = _mm_and_si128(_mm_cmpgt_epi8(nibbles, nine), letters);
    return _mm_add_epi8(_mm_add_epi8(nibbles, zero), above);
  };
  // Runs only while a full block is left: of 20 bytes, 16 are done here and 4 by the loop below.
  for (; i + 16 <= length; i += 16) {
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    // The shift works on 16-bit lanes and drags bits of the neighbouring byte along; the mask
    // removes them.
    const __m128i high = _mm_and_si128(_mm_srli_epi16(in, 4), low);
    const __m128i lowNibbles = _mm_and_si128(in, low);
    // Interleaving with the high nibble first gives reading order. The low half yields the digits
    // of the first 8 bytes, the high half those of the last 8.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i),
                     digits(_mm_unpacklo_epi8(high, lowNibbles)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 16),
                     digits(_mm_unpackhi_epi8(high, lowNibbles)));
  }
#endif
  for (; i < length; ++i) std::memcpy(out + 2 * i, &kPairTable[2 * bytes[i]], 2);
}

std::string ToHex(const void* data, size_t length) {
  std::string hex(2 * length, '\0');
  ToHexInto(data, length, hex.data());
  return hex;
}

std::string ToHex(std::string_view bytes) { return ToHex(bytes.data(), bytes.size()); }

std::string ToHex(const std::vector<uint8_t>& bytes) { return ToHex(bytes.data(), bytes.size()); }

uint8_t HexDigitValue(uint8_t digit) {
  // A uint8_t index cannot leave the 256 entries, so no range check is needed.
  uint8_t value = kDigitTable[digit];
  if (value == kInvalid) {
    MessageBuilder message;
    message.Append("Invalid hex digit: ").AppendNumber(static_cast<uint32_t>(digit));
    throw std::runtime_error(message.Text());
  }
  return value;
}

void FromHex(const char* text, size_t length, uint8_t* out) {
  if (length % 2 != 0) {
    MessageBuilder message;
    message.Append("Odd length: ").AppendNumber(static_cast<uint64_t>(length));
    throw std::runtime_error(message.Text());
  }
  for (size_t i = 0; i < length; i += 2) {
    // Plain char may be signed; the cast keeps bytes from 0x80 on as 128 to 255 in the error text.
    uint8_t high = HexDigitValue(static_cast<uint8_t>(text[i]));
    uint8_t low = HexDigitValue(static_cast<uint8_t>(text[i + 1]));
    // "3a" gives 3 << 4 | 10 = 58.
    out[i / 2] = static_cast<uint8_t>(high << 4 | low);
  }
}

void FromHex(std::string_view text, uint8_t* out) { FromHex(text.data(), text.size(), out); }

std::string FromHexToString(std::string_view text) {
  if (text.empty()) return {};
  // An odd size rounds down here, but FromHex then throws before it writes.
  std::string bytes(text.size() / 2, '\0');
  FromHex(text, reinterpret_cast<uint8_t*>(bytes.data()));
  return bytes;
}

std::vector<uint8_t> FromHexToBytes(std::string_view text) {
  if (text.empty()) return {};
  std::vector<uint8_t> bytes(text.size() / 2, 0);
  FromHex(text, bytes.data());
  return bytes;
}

}  // namespace utils
