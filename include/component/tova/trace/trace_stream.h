// The text stream over one trace record and the writers every trace line is built from.
// A piece that does not fit makes the record grow through the tracer (level 1000, at least
// twice the capacity); when the tracer refuses, the text so far is given up and the piece is
// lost. No writer throws or allocates: all text memory is the tracer's. A stream lives on the
// stack of the thread that writes the line.
#ifndef TOVA_TRACE_TRACE_STREAM_H_
#define TOVA_TRACE_TRACE_STREAM_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tova/rtl/basic_string.h"
#include "tova/trace/trace_record.h"

namespace tova {
namespace trace {

// Format flags of a stream.
enum TraceFlags : uint32_t {
  kFlagDecimal = 0x0002,
  kFlagHex = 0x0008,
  kFlagOctal = 0x0040,
  kFlagBaseField = 0x004A,
  kFlagInternal = 0x0010,  // padding between prefix and body
  kFlagLeft = 0x0020,      // padding after the body
  kFlagRight = 0x0080,
  kFlagAdjustField = 0x00B0,
  kFlagShowBase = 0x0200,  // "0x" for hexadecimal, "0" for octal
  kFlagInitial = 0x1000,   // set at start; read by no writer
};

struct TraceStream {
  TraceRecord* record = nullptr;
  char* buffer = nullptr;
  uint64_t capacity = 0;
  uint64_t length = 0;
  uint32_t flags = 0;
  int64_t precision = 0;  // digits after the point of floating-point output
  uint64_t width = 0;     // minimum width of the next padded write; consumed by it
  char fill = ' ';
};

// Starts `stream` on an accepted record: capacity 512, length 0, flags 0x1002, precision 6,
// width 0, fill ' '.
void InitTraceStream(TraceStream& stream, TraceRecord& record) noexcept;

// Hands the text to the tracer's CommitRecord and clears the stream's and the record's
// buffers; a record already committed (buffer null) is left alone.
void CommitTraceRecord(TraceStream& stream) noexcept;

// Pad, prefix and body in the order the adjustment field gives: left: prefix, body, pad;
// internal: prefix, pad, body; otherwise pad, prefix, body. Resets the width.
void WritePadded(TraceStream& stream, const char* prefix, size_t prefixLength, const char* body,
                 size_t bodyLength) noexcept;

// A NUL-terminated text ("(null)" for null), padded as a body without prefix.
TraceStream& WriteTraceString(TraceStream& stream, const char* text) noexcept;
// A text of known length ("(null)" for a null pointer).
TraceStream& WriteTraceString(TraceStream& stream, const char* text, size_t length) noexcept;
TraceStream& WriteTraceString(TraceStream& stream, std::string_view text) noexcept;
TraceStream& WriteTraceString(TraceStream& stream, const string8_t& text) noexcept;

// Unsigned in the flags' base (hexadecimal, octal, else decimal), show-base prefix, lower case.
TraceStream& WriteTraceUnsigned(TraceStream& stream, uint64_t value) noexcept;
// Unsigned in `base` (above 16 taken as 16); the prefix, or with none given and show base set
// "0x" for 16 and "0" for 8. A base below 2 is written as decimal.
TraceStream& WriteTraceUnsignedBase(TraceStream& stream, uint64_t value, uint8_t base,
                                    const char* prefix, size_t prefixLength) noexcept;
// An address: "0x" and lower-case digits without leading zeros ("0x0" for null).
TraceStream& WriteTraceAddress(TraceStream& stream, const void* address) noexcept;

// Signed: decimal with "-" before a negative magnitude; in base 16 or 8 the value's bit
// pattern (of its own width) unsigned.
TraceStream& WriteTraceSigned(TraceStream& stream, int32_t value) noexcept;
TraceStream& WriteTraceSigned(TraceStream& stream, int64_t value) noexcept;
// The digit 0 or 1.
TraceStream& WriteTraceBool(TraceStream& stream, bool value) noexcept;
// Fixed notation with the stream's precision (6 after InitTraceStream).
TraceStream& WriteTraceDouble(TraceStream& stream, double value) noexcept;

// UTF-16 text as UTF-8 (surrogate pairs joined, unpaired surrogates in their own 3-byte form);
// the width counts prefix and UTF-16 units. A null text is written as "(null)".
TraceStream& WriteTraceWide(TraceStream& stream, const char* prefix, size_t prefixLength,
                            const char16_t* text, size_t units) noexcept;
TraceStream& WriteTraceWide(TraceStream& stream, const char16_t* text, size_t units) noexcept;
TraceStream& WriteTraceWide(TraceStream& stream, const string16_t& text) noexcept;

}  // namespace trace
}  // namespace tova

#endif  // TOVA_TRACE_TRACE_STREAM_H_
