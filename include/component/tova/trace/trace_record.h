// One trace line under construction in a buffer lent by the host's tracer, and how it is
// obtained. A record lives on the stack of the thread that writes the line.
//
//   tova::trace::TraceRecord record;
//   if (tova::trace::BeginTraceRecord(record, tracer, tova::trace::kLevelError)) {
//     tova::trace::TraceStream stream;
//     tova::trace::InitTraceStream(stream, record);
//     tova::trace::WriteTraceString(stream, "text");
//     tova::trace::CommitTraceRecord(stream);
//   }
#ifndef TOVA_TRACE_TRACE_RECORD_H_
#define TOVA_TRACE_TRACE_RECORD_H_

#include <cstddef>
#include <cstdint>

#include "host_api/tova/itracer.h"

namespace tova {
namespace trace {

// Levels of the module's lines.
constexpr uint32_t kLevelError = 300;  // failed checks, exception reports
constexpr uint32_t kLevelWarning = 500;
constexpr uint32_t kLevelCall = 700;      // calls of host-facing methods, verdicts
constexpr uint32_t kLevelDetail = 800;    // details and progress
constexpr uint32_t kLevelContent = 900;   // page content
constexpr uint32_t kLevelEnlarge = 1000;  // only given with requests to enlarge a record

// Size of the buffer asked for a new record.
constexpr size_t kInitialRecordSize = 512;

struct TraceRecord {
  char* buffer = nullptr;     // lent by the tracer; null without a record or after the commit
  ITracer* tracer = nullptr;  // set only when the record was accepted
};

// Asks `tracer` for a record of kInitialRecordSize bytes at `level`. Returns &record, or null
// when there is no line to write (no tracer, which is then not called; a result other than 0;
// no buffer). Never throws.
TraceRecord* BeginTraceRecord(TraceRecord& record, ITracer* tracer, uint32_t level) noexcept;

}  // namespace trace
}  // namespace tova

#endif  // TOVA_TRACE_TRACE_RECORD_H_
