/*
 * Writes the line for a failed check into one trace record. Both entry points for a whole line go
 * through WriteFailedLine, which obtains the record, starts a stream on it, writes the header, the
 * result and the extra text in order, and commits. A null ResultFormatter marks a boolean check,
 * which has no code to show.
 */
#include "tova/trace/trace_check.h"

namespace tova {
namespace trace {

namespace {

// One level-300 line: header, the result part, then `extra`; nothing without a record.
void WriteFailedLine(ITracer* tracer, const CheckLocation& location, const ResultFormatter* result,
                     const char* extra) noexcept {
  TraceRecord record;
  // Leaves before the stream is set up, as a refused record has no buffer to write to.
  if (BeginTraceRecord(record, tracer, kLevelError) == nullptr) return;
  TraceStream stream;
  InitTraceStream(stream, record);
  WriteCheckFailedHeader(stream, location);
  if (result != nullptr) {
    WriteTraceString(stream, "result = ");
    WriteTraceResult(stream, *result);
  } else {
    WriteTraceString(stream, "result = false");
  }
  if (extra != nullptr) WriteTraceString(stream, extra);
  CommitTraceRecord(stream);
}

}  // namespace

TraceStream& WriteCheckFailedHeader(TraceStream& stream, const CheckLocation& location) noexcept {
  // A pending width is consumed by this first piece; the rest is written unpadded.
  WriteTraceString(stream, location.file);
  WriteTraceString(stream, ":");
  WriteTraceSigned(stream, location.line);
  WriteTraceString(stream, "(");
  WriteTraceString(stream, location.call);
  WriteTraceString(stream, "),(");
  WriteTraceString(stream, location.check);
  WriteTraceString(stream, ") failed: ");
  return stream;
}

TraceStream& WriteTraceResult(TraceStream& stream, const ResultFormatter& result) noexcept {
  static constexpr char kDigits[] = "0123456789abcdef";
  WritePadded(stream, nullptr, 0, "0x", 2);
  char digits[8];
  // Unsigned, so the shifts bring in zeros for negative codes too.
  uint32_t code = static_cast<uint32_t>(result.code);
  // Filled from the last digit back; all eight places are set, so 0x1F comes out as 0000001f.
  for (int i = 7; i >= 0; --i, code >>= 4) digits[i] = kDigits[code & 0xF];
  // Written directly: the width was consumed by "0x".
  WritePadded(stream, nullptr, 0, digits, sizeof(digits));
  if (result.naming == nullptr) return stream;
  basic_string_view name = result.naming(result.code);
  // Without a name the parentheses are left out as well.
  if (name.data() == nullptr || name.size() == 0) return stream;
  WriteTraceString(stream, " (");
  WritePadded(stream, nullptr, 0, name.data(), name.size());
  WriteTraceString(stream, ")");
  return stream;
}

TraceStream& WriteTraceResult(TraceStream& stream, result_code_t code) noexcept {
  return WriteTraceResult(stream, ResultFormatter{code, &GetResultName});
}

void TraceCheckResultFailed(ITracer* tracer, const CheckLocation& location, result_code_t code,
                            const char* extra) noexcept {
  ResultFormatter result{code, &GetResultName};
  WriteFailedLine(tracer, location, &result, extra);
}

void TraceCheckFailed(ITracer* tracer, const CheckLocation& location, const char* extra) noexcept {
  WriteFailedLine(tracer, location, nullptr, extra);
}

}  // namespace trace
}  // namespace tova
