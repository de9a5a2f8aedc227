// Hexadecimal encoding (lower-case digits, two a byte) and decoding (either case). Free
// functions without state; any thread may call them.
#ifndef UTILS_HEX_H_
#define UTILS_HEX_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace utils {

std::string ToHex(const void* data, size_t length);
// Writes the 2 * length digits to `out`, without a terminating NUL.
void ToHexInto(const void* data, size_t length, char* out);
std::string ToHex(std::string_view bytes);
std::string ToHex(const std::vector<uint8_t>& bytes);

// The value 0 to 15 of a hexadecimal digit; throws std::runtime_error
// "Invalid hex digit: <byte value>" for any other byte.
uint8_t HexDigitValue(uint8_t digit);

// Decodes `length` digits into `out`, which holds length / 2 bytes. Throws std::runtime_error
// "Odd length: <length>" before writing anything, or "Invalid hex digit: <byte value>" at the
// first bad digit (the bytes before it are written).
void FromHex(const char* text, size_t length, uint8_t* out);
void FromHex(std::string_view text, uint8_t* out);

// The decoded bytes; errors as FromHex.
std::string FromHexToString(std::string_view text);
std::vector<uint8_t> FromHexToBytes(std::string_view text);

}  // namespace utils

#endif  // UTILS_HEX_H_
