#include "tova/rtl/utf16_conversion.h"

#include <cstring>
#include <cwchar>
#include <new>
#include <typeinfo>

namespace tova {
namespace text {

namespace {

// Decodes one character at p (remaining bytes `left`) from the initial state. Returns the byte
// count, 0 for an invalid character.
size_t DecodeOne(const char* p, size_t left, uint32_t* codePoint) {
  std::mbstate_t state{};
  wchar_t wide = 0;
  size_t used = std::mbrtowc(&wide, p, left, &state);
  if (used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2) || used == 0 ||
      used > left) {
    return 0;
  }
  uint32_t cp = static_cast<uint32_t>(wide);
  if (cp > 0x10FFFF) return 0;
  *codePoint = cp;
  return used;
}

}  // namespace

string16_t ConvertToUtf16(const char* const& text) {
  string16_t result;
  if (text == nullptr || *text == '\0') return result;
  const size_t length = std::strlen(text);

  size_t units = 0;
  for (size_t pos = 0; pos < length;) {
    uint32_t cp = 0;
    size_t used = DecodeOne(text + pos, length - pos, &cp);
    if (used == 0) throw std::bad_cast();
    units += cp > 0xFFFF ? 2 : 1;
    pos += used;
  }

  try {
    result.reserve_extra(nullptr, units);
  } catch (...) {
    throw std::bad_alloc();
  }
  char16_t* out = result.data();
  for (size_t pos = 0; pos < length;) {
    uint32_t cp = 0;
    size_t used = DecodeOne(text + pos, length - pos, &cp);
    if (used == 0) break;  // cannot happen: the first pass accepted every character
    pos += used;
    if (cp > 0xFFFF) {
      *out++ = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      *out++ = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      *out++ = static_cast<char16_t>(cp);
    }
  }
  result.set_size(static_cast<size_t>(out - result.data()));
  return result;
}

}  // namespace text
}  // namespace tova
