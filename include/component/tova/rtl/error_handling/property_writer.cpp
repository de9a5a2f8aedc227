/*
 * Renders exception properties as text lines appended to the caller's target. WritePropertyList
 * hands each record to WritePropertyValue, which writes key, equals sign and value as separate
 * pieces through the shared formatter. The caller's width and alignment therefore apply piece by
 * piece, not to the line as a whole. Integers go through WriteHex and UTF-16 texts through
 * WriteWideValue.
 */
#include "tova/rtl/error_handling/property_writer.h"

#include <climits>
#include <cstring>
#include <cwchar>

#include "tova/rtl/basic_string.h"

namespace tova {
namespace format {
namespace {

using detail::PropertyKind;

// `length` cut to the precision when one is set.
size_t CutToPrecision(const FormatSpec& spec, size_t length) {
  if (spec.precision < 0) return length;
  const size_t precision = static_cast<size_t>(spec.precision);
  return length < precision ? length : precision;
}

// One unit in the current locale's multibyte form, when that form is exactly one byte.
bool NarrowUnit(wchar_t unit, char* out) {
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  // The fresh state makes each unit convert on its own. A unit without a multibyte form returns
  // size_t(-1) and a longer form returns 2 or more, so both fail here.
  if (std::wcrtomb(bytes, unit, &state) != 1) return false;
  *out = bytes[0];
  return true;
}

void WriteWideValue(detail::SmallString& target, const FormatSpec& spec, const string16_t& value) {
  const size_t units = CutToPrecision(spec, value.size());
  // Counted in units before conversion: width 10 with 4 units leaves 6 fill characters.
  size_t padding = spec.width > units ? spec.width - units : 0;
  char fill = ' ';
  if (padding != 0 && !NarrowUnit(static_cast<wchar_t>(spec.fill), &fill)) padding = 0;
  if (padding != 0 && spec.align >= 0) target.append(padding, fill);
  for (size_t i = 0; i < units; ++i) {
    char byte;
    if (!NarrowUnit(static_cast<wchar_t>(value[i]), &byte)) break;
    target.push_back(byte);
  }
  if (padding != 0 && spec.align < 0) target.append(padding, fill);
}

void WriteHex(detail::SmallString& target, const FormatSpec& spec, uint64_t value,
              uint32_t digits) {
  WriteFormatted(target, spec, "0x", 2, nullptr, 0);
  // A spec of its own keeps the digit count independent of the caller's width: value 26 with 8
  // digits gives 0000001a.
  FormatSpec hex;
  hex.width = digits;
  hex.base = 16;
  hex.align = 1;
  hex.fill = U'0';
  WriteInteger(target, hex, value, 16, nullptr, 0);
}

}  // namespace

void WritePropertyList(detail::SmallString& target, const FormatSpec& spec,
                       const detail::PropertyList& list) {
  for (const detail::PropertyRecord& property : list) {
    target.push_back('\n');
    WritePropertyValue(target, spec, property);
  }
}

void WritePropertyValue(detail::SmallString& target, const FormatSpec& spec,
                        const detail::PropertyRecord& property) {
  const detail::PropertyRecord copy(property);
  const basic_string_view key = copy.Key();
  WriteFormatted(target, spec, key.data(), CutToPrecision(spec, key.size()), nullptr, 0);
  WriteFormatted(target, spec, "=", 1, nullptr, 0);

  const void* storage = copy.value.value;
  const PropertyKind kind = copy.Kind();
  if (storage != nullptr) {
    switch (kind) {
      case PropertyKind::String8: {
        const string8_t& text = *static_cast<const string8_t*>(storage);
        WriteFormatted(target, spec, text.data(), CutToPrecision(spec, text.size()), nullptr, 0);
        return;
      }
      case PropertyKind::String16:
        WriteWideValue(target, spec, *static_cast<const string16_t*>(storage));
        return;
      case PropertyKind::Int32:
      case PropertyKind::UInt32: {
        // Reading signed values as uint32_t too avoids sign extension in the 64-bit parameter: -1
        // prints as 0xffffffff, not as sixteen digits.
        uint32_t value;
        std::memcpy(&value, storage, sizeof(value));
        WriteHex(target, spec, value, 8);
        return;
      }
      case PropertyKind::Int64:
      case PropertyKind::UInt64: {
        uint64_t value;
        std::memcpy(&value, storage, sizeof(value));
        WriteHex(target, spec, value, 16);
        return;
      }
      default:
        break;
    }
  }
  // No text form (or no value to read).
  WriteFormatted(target, spec, "<typeid=", 8, nullptr, 0);
  // The caller's base matters only here: kind 21 without a value prints 21 in base 10 and 15 in
  // base 16.
  WriteInteger(target, spec, static_cast<uint32_t>(kind),
               static_cast<uint64_t>(static_cast<int64_t>(spec.base)), nullptr, 0);
  target.push_back('>');
}

}  // namespace format
}  // namespace tova
