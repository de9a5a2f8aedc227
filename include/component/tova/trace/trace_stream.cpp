/*
 * Formats text, numbers and UTF-16 into a buffer lent by a tracer. The public writers turn their
 * value into a prefix and a body, WriteArranged adds padding around them, and Append, AppendFill
 * and AppendWide put the bytes in place after Reserve has made room. Reserve is the one place
 * where the buffer can move, so no pointer into it is kept from one piece to the next.
 * InitTraceStream must come first and CommitTraceRecord last; writes after the commit are dropped.
 */
#include "tova/trace/trace_stream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tova {
namespace trace {

namespace {

constexpr char kNullText[] = "(null)";
constexpr char kDigits[] = "0123456789abcdef";

// Room for n more bytes at stream.buffer + stream.length, growing the record through the
// tracer when needed. Null when the piece cannot be written; after a refused enlargement the
// text so far is given up.
char* Reserve(TraceStream& stream, size_t n) noexcept {
  if (stream.buffer == nullptr && stream.capacity != 0) return nullptr;  // committed
  // Length never exceeds capacity, so the subtraction cannot wrap.
  if (n <= stream.capacity - stream.length) return stream.buffer + stream.length;
  TraceRecord* record = stream.record;
  // A record without tracer or buffer (committed, or taken back by the tracer) cannot grow:
  // asking with a null buffer would start a different record.
  if (record == nullptr || record->tracer == nullptr || record->buffer == nullptr) return nullptr;
  // Both sizes stop at UINT64_MAX instead of wrapping. With 500 of 512 bytes used, 20 more ask for
  // 1024, the doubled capacity, while 2000 more ask for 2500.
  const uint64_t needed = n > UINT64_MAX - stream.length ? UINT64_MAX : stream.length + n;
  const uint64_t doubled = stream.capacity > UINT64_MAX / 2 ? UINT64_MAX : 2 * stream.capacity;
  const uint64_t request = std::max(doubled, needed);
  result_code_t result = record->tracer->AllocRecord(kLevelEnlarge, &record->buffer, request);
  // Copied before the result is looked at, since the tracer may have moved the buffer or cleared
  // it.
  stream.buffer = record->buffer;
  if (result != 0 || record->buffer == nullptr) {
    // With both at 0 the next piece comes back to this growth path. If the tracer left the buffer
    // in place, a piece of 10 bytes then asks for just 10, and the text starts afresh with it.
    stream.length = 0;
    stream.capacity = 0;
    return nullptr;
  }
  stream.capacity = request;
  return stream.buffer + stream.length;
}

void Append(TraceStream& stream, const char* p, size_t n) noexcept {
  // Also keeps a null prefix, passed with length 0, away from memcpy.
  if (n == 0) return;
  char* out = Reserve(stream, n);
  // A piece is written whole or not at all.
  if (out == nullptr) return;
  std::memcpy(out, p, n);
  stream.length += n;
}

void AppendFill(TraceStream& stream, size_t n) noexcept {
  if (n == 0) return;
  char* out = Reserve(stream, n);
  if (out == nullptr) return;
  std::memset(out, stream.fill, n);
  stream.length += n;
}

// Padding for `used` characters of prefix and body under the pending width.
size_t PadFor(const TraceStream& stream, size_t used) noexcept {
  // A text wider than the width gets no padding; the comparison keeps the subtraction from
  // wrapping.
  return used < stream.width ? static_cast<size_t>(stream.width - used) : 0;
}

// Pad, prefix and body (written by `writeBody`, `bodyWidth` characters wide) in the order of
// the adjustment field; consumes the width.
template <typename BodyWriter>
void WriteArranged(TraceStream& stream, const char* prefix, size_t prefixLength, size_t bodyWidth,
                   BodyWriter writeBody) noexcept {
  const size_t used = prefixLength > SIZE_MAX - bodyWidth ? SIZE_MAX : prefixLength + bodyWidth;
  const size_t pad = PadFor(stream, used);
  // Padding goes in front for kFlagRight, for no adjustment flag as after InitTraceStream, and for
  // mixed flags, which match no case. A "-" and "42" in width 6 get three fill characters, which
  // kFlagInternal puts between sign and digits.
  switch (stream.flags & kFlagAdjustField) {
    case kFlagLeft:
      Append(stream, prefix, prefixLength);
      writeBody();
      AppendFill(stream, pad);
      break;
    case kFlagInternal:
      Append(stream, prefix, prefixLength);
      AppendFill(stream, pad);
      writeBody();
      break;
    default:
      AppendFill(stream, pad);
      Append(stream, prefix, prefixLength);
      writeBody();
      break;
  }
  stream.width = 0;
}

unsigned BaseFromFlags(uint32_t flags) noexcept {
  switch (flags & kFlagBaseField) {
    case kFlagHex:
      return 16;
    case kFlagOctal:
      return 8;
    default:
      return 10;
  }
}

// Digits of `value` in `base` (2..16), most significant first, into the end of `out`;
// returns the first digit.
char* FormatDigits(uint64_t value, unsigned base, char* end) noexcept {
  char* p = end;
  // Runs at least once, so 0 becomes "0"; 255 in base 16 gives the digit 15 twice, "ff".
  do {
    *--p = kDigits[value % base];
    value /= base;
  } while (value != 0);
  return p;
}

void WriteNumber(TraceStream& stream, uint64_t value, unsigned base, const char* prefix,
                 size_t prefixLength) noexcept {
  // Base 2 needs the most digits, 64 for a 64-bit value; no terminator is stored.
  char digits[64];
  char* end = digits + sizeof(digits);
  char* first = FormatDigits(value, base, end);
  WritePadded(stream, prefix, prefixLength, first, static_cast<size_t>(end - first));
}

void ShowBasePrefix(uint32_t flags, unsigned base, const char** prefix, size_t* length) {
  *prefix = "";
  *length = 0;
  if ((flags & kFlagShowBase) == 0) return;
  if (base == 16) {
    *prefix = "0x";
    *length = 2;
  } else if (base == 8) {
    *prefix = "0";
    *length = 1;
  }
}

// Signed value: "-" and the magnitude in decimal, else the pattern unsigned.
void WriteSigned(TraceStream& stream, int64_t value, uint64_t pattern) noexcept {
  unsigned base = BaseFromFlags(stream.flags);
  if (base == 10) {
    if (value < 0) {
      // Negated as unsigned, so the smallest int64_t, which has no positive counterpart, still
      // yields 9223372036854775808.
      WriteNumber(stream, 0 - static_cast<uint64_t>(value), 10, "-", 1);
    } else {
      WriteNumber(stream, static_cast<uint64_t>(value), 10, "", 0);
    }
    return;
  }
  const char* prefix;
  size_t prefixLength;
  ShowBasePrefix(stream.flags, base, &prefix, &prefixLength);
  WriteNumber(stream, pattern, base, prefix, prefixLength);
}

// Must choose the same sizes as EncodeUtf8, which writes without a bound into the room counted
// here. "A", U+00E9 and the pair D83D DE00 count 1 + 2 + 4 = 7 bytes.
size_t Utf8Length(const char16_t* text, size_t units) noexcept {
  size_t bytes = 0;
  for (size_t i = 0; i < units; ++i) {
    char16_t u = text[i];
    if (u < 0x80) {
      bytes += 1;
    } else if (u < 0x800) {
      bytes += 2;
    } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units && text[i + 1] >= 0xDC00 &&
               text[i + 1] <= 0xDFFF) {
      bytes += 4;
      ++i;
    } else {
      bytes += 3;
    }
  }
  return bytes;
}

void EncodeUtf8(const char16_t* text, size_t units, char* out) noexcept {
  for (size_t i = 0; i < units; ++i) {
    uint32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
      ++i;
    }
    // From 0x80 up the lead byte takes the top bits and each byte after it six more: U+00E9
    // becomes C3 A9.
    if (cp < 0x80) {
      *out++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
      *out++ = static_cast<char>(0xC0 | (cp >> 6));
      *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *out++ = static_cast<char>(0xE0 | (cp >> 12));
      *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      *out++ = static_cast<char>(0xF0 | (cp >> 18));
      *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
}

void AppendWide(TraceStream& stream, const char16_t* text, size_t units) noexcept {
  // Counting first means a single Reserve, so the text is never cut in the middle of a character.
  size_t bytes = Utf8Length(text, units);
  if (bytes == 0) return;
  char* out = Reserve(stream, bytes);
  if (out == nullptr) return;
  EncodeUtf8(text, units, out);
  stream.length += bytes;
}

}  // namespace

void InitTraceStream(TraceStream& stream, TraceRecord& record) noexcept {
  stream.record = &record;
  stream.buffer = record.buffer;
  // Has to match the size BeginTraceRecord asked for, as Reserve takes it as the room in the
  // buffer.
  stream.capacity = kInitialRecordSize;
  stream.length = 0;
  stream.flags = kFlagInitial | kFlagDecimal;
  stream.precision = 6;
  stream.width = 0;
  stream.fill = ' ';
}

void CommitTraceRecord(TraceStream& stream) noexcept {
  // A null buffer with a non-zero capacity makes Reserve drop later writes.
  stream.buffer = nullptr;
  TraceRecord* record = stream.record;
  if (record == nullptr || record->buffer == nullptr || record->tracer == nullptr) return;
  char* buffer = record->buffer;
  // Cleared before the call, so a second commit returns above and the buffer is handed over once.
  record->buffer = nullptr;
  record->tracer->CommitRecord(buffer, static_cast<size_t>(stream.length));
}

void WritePadded(TraceStream& stream, const char* prefix, size_t prefixLength, const char* body,
                 size_t bodyLength) noexcept {
  WriteArranged(stream, prefix, prefixLength, bodyLength,
                [&] { Append(stream, body, bodyLength); });
}

TraceStream& WriteTraceString(TraceStream& stream, const char* text) noexcept {
  // strlen must not see a null pointer; the overload with a length puts "(null)" in its place.
  if (text == nullptr) return WriteTraceString(stream, nullptr, 0);
  return WriteTraceString(stream, text, std::strlen(text));
}

TraceStream& WriteTraceString(TraceStream& stream, const char* text, size_t length) noexcept {
  if (text == nullptr) {
    text = kNullText;
    length = sizeof(kNullText) - 1;
  }
  WritePadded(stream, nullptr, 0, text, length);
  return stream;
}

TraceStream& WriteTraceString(TraceStream& stream, std::string_view text) noexcept {
  // An empty view may carry a null pointer; it is an empty text, not a missing one.
  WritePadded(stream, nullptr, 0, text.data(), text.size());
  return stream;
}

TraceStream& WriteTraceString(TraceStream& stream, const string8_t& text) noexcept {
  return WriteTraceString(stream, text.view());
}

TraceStream& WriteTraceUnsigned(TraceStream& stream, uint64_t value) noexcept {
  unsigned base = BaseFromFlags(stream.flags);
  const char* prefix;
  size_t prefixLength;
  ShowBasePrefix(stream.flags, base, &prefix, &prefixLength);
  WriteNumber(stream, value, base, prefix, prefixLength);
  return stream;
}

TraceStream& WriteTraceUnsignedBase(TraceStream& stream, uint64_t value, uint8_t base,
                                    const char* prefix, size_t prefixLength) noexcept {
  unsigned b = base > 16 ? 16 : base < 2 ? 10 : base;
  if (prefix == nullptr) prefixLength = 0;
  if (prefixLength == 0) ShowBasePrefix(stream.flags, b, &prefix, &prefixLength);
  WriteNumber(stream, value, b, prefix, prefixLength);
  return stream;
}

TraceStream& WriteTraceAddress(TraceStream& stream, const void* address) noexcept {
  return WriteTraceUnsignedBase(stream, reinterpret_cast<uintptr_t>(address), 16, "0x", 2);
}

TraceStream& WriteTraceSigned(TraceStream& stream, int32_t value) noexcept {
  // Going through uint32_t keeps the pattern at 32 bits: -1 in base 16 is ffffffff, not sixteen
  // digits.
  WriteSigned(stream, value, static_cast<uint32_t>(value));
  return stream;
}

TraceStream& WriteTraceSigned(TraceStream& stream, int64_t value) noexcept {
  WriteSigned(stream, value, static_cast<uint64_t>(value));
  return stream;
}

TraceStream& WriteTraceBool(TraceStream& stream, bool value) noexcept {
  WritePadded(stream, nullptr, 0, value ? "1" : "0", 1);
  return stream;
}

TraceStream& WriteTraceDouble(TraceStream& stream, double value) noexcept {
  // 309 integer digits, the point and up to 40 decimals fit.
  char text[360];
  // The precision must stay within 40 decimals for the text to fit the buffer; -1 counts as 0.
  int precision = static_cast<int>(std::clamp<int64_t>(stream.precision, 0, 40));
  int n = std::snprintf(text, sizeof(text), "%.*f", precision, value);
  if (n < 0) n = 0;
  // snprintf returns the length it wanted, so it is held to what the buffer can contain; an error
  // became 0 and writes only padding.
  WritePadded(stream, nullptr, 0, text, std::min(static_cast<size_t>(n), sizeof(text) - 1));
  return stream;
}

TraceStream& WriteTraceWide(TraceStream& stream, const char* prefix, size_t prefixLength,
                            const char16_t* text, size_t units) noexcept {
  if (prefix == nullptr) prefixLength = 0;
  if (text == nullptr) {
    WritePadded(stream, prefix, prefixLength, kNullText, sizeof(kNullText) - 1);
    return stream;
  }
  // A surrogate pair is 2 wide but 4 bytes long: in width 5 it gets 3 fill characters.
  WriteArranged(stream, prefix, prefixLength, units, [&] { AppendWide(stream, text, units); });
  return stream;
}

TraceStream& WriteTraceWide(TraceStream& stream, const char16_t* text, size_t units) noexcept {
  return WriteTraceWide(stream, nullptr, 0, text, units);
}

TraceStream& WriteTraceWide(TraceStream& stream, const string16_t& text) noexcept {
  return WriteTraceWide(stream, nullptr, 0, text.data(), text.size());
}

}  // namespace trace
}  // namespace tova
