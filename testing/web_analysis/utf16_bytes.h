// Test inputs in UTF-16: the bytes of code units, or of code points (above U+FFFF as surrogate
// pairs), in one byte order. Header only; any thread.
#ifndef TESTING_WEB_ANALYSIS_UTF16_BYTES_H_
#define TESTING_WEB_ANALYSIS_UTF16_BYTES_H_

#include <string>
#include <string_view>

#include "utils/utf.h"

namespace web_testing {

inline std::string Utf16Bytes(std::u16string_view units, utils::ByteOrder order) {
  std::string bytes;
  for (char16_t unit : units) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes +=
        order == utils::ByteOrder::kBigEndian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

inline std::string Utf16Bytes(std::u32string_view codePoints, utils::ByteOrder order) {
  std::u16string units;
  for (char32_t c : codePoints) {
    if (c < 0x10000) {
      units += static_cast<char16_t>(c);
    } else {
      units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return Utf16Bytes(units, order);
}

}  // namespace web_testing

#endif  // TESTING_WEB_ANALYSIS_UTF16_BYTES_H_
