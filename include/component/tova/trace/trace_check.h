// Writers of the failed-check line: its header (file, line, call, check) and a result code
// with its name. Part of the trace record writers; same threading and failure rules (no throw,
// no allocation).
#ifndef TOVA_TRACE_TRACE_CHECK_H_
#define TOVA_TRACE_TRACE_CHECK_H_

#include <cstdint>

#include "host_api/tova/itracer.h"
#include "tova/rtl/result_codes.h"
#include "tova/trace/trace_stream.h"

namespace tova {
namespace trace {

// What the header of a failed check is written from; null texts are written as "(null)".
struct CheckLocation {
  const char* file;
  int32_t line;
  const char* call;   // the checked expression
  const char* check;  // e.g. "TOVA_SUCCEEDED(_result)"
};

// Name of a result code; tova::GetResultName is what callers put here.
using ResultNameFunction = basic_string_view (*)(result_code_t);

// What a result is written from; a null naming function writes the code alone.
struct ResultFormatter {
  result_code_t code;
  ResultNameFunction naming;
};

// file ":" line "(" call "),(" check ") failed: ". The line follows the flags' base: in decimal
// a negative line is "-" and its magnitude, otherwise its 32-bit pattern.
TraceStream& WriteCheckFailedHeader(TraceStream& stream, const CheckLocation& location) noexcept;

// "0x", exactly 8 lower-case hexadecimal digits, and " (" name ")" when there is a name.
// A pending width applies to the "0x" alone.
TraceStream& WriteTraceResult(TraceStream& stream, const ResultFormatter& result) noexcept;
// The same with tova::GetResultName.
TraceStream& WriteTraceResult(TraceStream& stream, result_code_t code) noexcept;

// One failed-check line at level 300 on `tracer` (null: nothing): header, "result = ", the
// code with its name, then `extra` (may be null) directly after it.
void TraceCheckResultFailed(ITracer* tracer, const CheckLocation& location, result_code_t code,
                            const char* extra = nullptr) noexcept;
// The same for a boolean check: header, "result = false", then `extra`.
void TraceCheckFailed(ITracer* tracer, const CheckLocation& location,
                      const char* extra = nullptr) noexcept;

}  // namespace trace
}  // namespace tova

#endif  // TOVA_TRACE_TRACE_CHECK_H_
