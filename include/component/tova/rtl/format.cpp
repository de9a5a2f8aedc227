/*
 * Formats texts and unsigned integers into narrow or UTF-16 targets through one template path.
 * Integers become digits in a stack buffer in WriteIntegerTo, then join the texts in WritePadded,
 * which alone works out padding and appends the pieces. The public functions only choose the
 * character type, digit alphabet and base. Overloads of Reserve and NarrowFill hide the
 * differences between target types.
 */
#include "tova/rtl/format.h"

#include <climits>
#include <cstring>
#include <cwchar>
#include <stdexcept>

namespace tova {
namespace format {
namespace {

// Indexed by digit value, so entry 10 is 'a' and entry 35 is 'z'; the length sets the upper limit
// of the base.
constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr char16_t kDigits16[] = u"0123456789abcdefghijklmnopqrstuvwxyz";

// Room for the 64 binary digits of the largest value.
constexpr size_t kDigitBufferSize = 64;

// The fill as one byte of the current locale's multibyte form, or false.
bool NarrowFill(char32_t fill, char* out) {
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  const size_t n = std::wcrtomb(bytes, static_cast<wchar_t>(fill), &state);
  if (n != 1) return false;
  *out = bytes[0];
  return true;
}

bool NarrowFill(char32_t fill, char16_t* out) {
  // A larger code point would need two units, while padding is counted in single ones.
  if (fill >= 0x10000) return false;
  *out = static_cast<char16_t>(fill);
  return true;
}

// Target adapters: a SmallString grows by its own rule, framework strings by reserve_extra. A
// replaced buffer is given back only after the appends, so texts inside the target stay readable.
struct DeferredFree {
  // Runs when WritePadded returns or an append throws, so a replaced buffer is released on both
  // paths.
  ~DeferredFree() { detail::FreeWithAllocator(record); }
  detail::PendingFree record;
};
void Reserve(detail::SmallString&, size_t, detail::PendingFree*) {}
template <typename CharT>
void Reserve(types::basic_string_t<CharT>& target, size_t n, detail::PendingFree* record) {
  target.reserve_extra(record, n);
}

template <typename Target, typename CharT>
void WritePadded(Target& target, const FormatSpec& spec, const CharT* text, size_t textLength,
                 const CharT* prefix, size_t prefixLength) {
  const size_t total = prefixLength + textLength;
  // The comparison comes first because the unsigned subtraction would wrap for a text longer than
  // the width. Width 8 with prefix "0x" and text "5" leaves 5; with align 0 and fill '0' that
  // gives 0x000005.
  size_t padding = spec.width > total ? spec.width - total : 0;
  CharT fill = CharT();
  if (padding != 0 && !NarrowFill(spec.fill, &fill)) padding = 0;
  DeferredFree deferred;
  // Asks for room for all pieces at once, before the first append; for a SmallString this does
  // nothing.
  Reserve(target, total + padding, &deferred.record);
  if (padding != 0 && spec.align > 0) target.append(padding, fill);
  if (prefixLength != 0) target.append(prefix, prefixLength);
  if (padding != 0 && spec.align == 0) target.append(padding, fill);
  if (textLength != 0) target.append(text, textLength);
  if (padding != 0 && spec.align < 0) target.append(padding, fill);
}

// Digits of `value` in `base`, written backwards ending at `end`; returns their start.
template <typename CharT>
CharT* FormatDigits(uint64_t value, uint64_t base, const CharT* alphabet, CharT* end) {
  // Base 0 would divide by zero, base 1 would never bring the value down to zero, and a base above
  // 36 would index past the alphabet.
  if (base < 2 || base > 36) throw std::invalid_argument("tova::format::WriteInteger(): base");
  CharT* p = end;
  // The body runs before the test so that zero still yields one digit. For 255 in base 16 it
  // stores 'f' twice, moving backwards.
  do {
    *--p = alphabet[value % base];
    value /= base;
  } while (value != 0);
  return p;
}

template <typename Target, typename CharT>
void WriteIntegerTo(Target& target, const FormatSpec& spec, uint64_t value, uint64_t base,
                    const CharT* prefix, size_t prefixLength, const CharT* alphabet) {
  static constexpr CharT kHexPrefix[] = {CharT('0'), CharT('x')};
  if (prefixLength == 0 && spec.showBase) {
    if (base == 16) {
      prefix = kHexPrefix;
      prefixLength = 2;
    } else if (base == 8) {
      prefix = kHexPrefix;
      // Takes just the "0" of "0x", so 8 in base 8 becomes 010.
      prefixLength = 1;
    }
  }
  CharT buffer[kDigitBufferSize];
  CharT* const end = buffer + kDigitBufferSize;
  const CharT* digits = FormatDigits(value, base, alphabet, end);
  WritePadded(target, spec, digits, static_cast<size_t>(end - digits), prefix, prefixLength);
}

}  // namespace

void WriteFormatted(detail::SmallString& target, const FormatSpec& spec, const char* text,
                    size_t textLength, const char* prefix, size_t prefixLength) {
  WritePadded(target, spec, text, textLength, prefix, prefixLength);
}

void WriteFormatted(string8_t& target, const FormatSpec& spec, const char* text, size_t textLength,
                    const char* prefix, size_t prefixLength) {
  WritePadded(target, spec, text, textLength, prefix, prefixLength);
}

void WriteInteger(detail::SmallString& target, const FormatSpec& spec, uint64_t value,
                  uint64_t base, const char* prefix, size_t prefixLength) {
  WriteIntegerTo(target, spec, value, base, prefix, prefixLength, kDigits);
}

void WriteInteger(string8_t& target, const FormatSpec& spec, uint64_t value) {
  // Widening through int64_t turns a negative base into a huge unsigned value, which FormatDigits
  // rejects.
  const uint64_t base = static_cast<uint64_t>(static_cast<int64_t>(spec.base));
  WriteIntegerTo(target, spec, value, base, static_cast<const char*>(nullptr), 0, kDigits);
}

void WriteInteger(string16_t& target, const FormatSpec& spec, uint32_t value, uint64_t base,
                  const char16_t* prefix, size_t prefixLength) {
  WriteIntegerTo(target, spec, value, base, prefix, prefixLength, kDigits16);
}

void WriteCString(detail::SmallString& target, const FormatSpec& spec, const char* text) {
  size_t length = 0;
  if (text != nullptr) {
    // With a precision set, strnlen stops after that many characters, so a text that long needs no
    // NUL. A null text keeps length 0 and still gets padded to the width.
    length =
        spec.precision < 0 ? std::strlen(text) : strnlen(text, static_cast<size_t>(spec.precision));
  }
  WritePadded(target, spec, text, length, static_cast<const char*>(nullptr), 0);
}

result_code_t FormatVersionQuad(string8_t& target, const ModuleVersionRecord& record) {
  // Default settings mean base 10 and no padding, so parts 4, 0, 12, 7 read 4.0.12.7.
  const FormatSpec spec;
  for (int i = 0; i < 4; ++i) {
    if (i != 0) target.push_back('.');
    WriteInteger(target, spec, record.productVersion[i]);
  }
  return 0;  // sOk
}

}  // namespace format
}  // namespace tova
