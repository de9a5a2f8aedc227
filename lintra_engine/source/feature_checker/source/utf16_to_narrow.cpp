/*
 * Joins surrogate pairs and writes each code point through wcrtomb, carrying one conversion state
 * through the whole text; the first refusal throws and the partial result is lost.
 */
#include "lintra_engine/source/feature_checker/source/utf16_to_narrow.h"

#include <climits>
#include <cwchar>
#include <typeinfo>

namespace ostrel {
namespace anti_phishing {

namespace {

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

tova::string8_t Utf16ToNarrow(const tova::string16_t& text) {
  tova::string8_t narrow;
  std::mbstate_t state{};
  const char16_t* unit = text.begin();
  while (unit != text.end()) {
    uint32_t codePoint = *unit++;
    if (IsHighSurrogate(static_cast<char16_t>(codePoint)) && unit != text.end() &&
        IsLowSurrogate(*unit)) {
      // For D83D DE00: 10000 + (3D << 10 = F400) + 200 = 1F600, all hexadecimal.
      codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (*unit++ - 0xDC00);
    }
    char bytes[MB_LEN_MAX];
    const size_t count = std::wcrtomb(bytes, static_cast<wchar_t>(codePoint), &state);
    // A NUL passes, since wcrtomb reports one byte for it.
    if (count == static_cast<size_t>(-1) || count == 0) throw std::bad_cast();
    narrow.append(bytes, count);
  }
  return narrow;
}

}  // namespace anti_phishing
}  // namespace ostrel
