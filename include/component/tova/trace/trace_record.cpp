#include "tova/trace/trace_record.h"

namespace tova {
namespace trace {

TraceRecord* BeginTraceRecord(TraceRecord& record, ITracer* tracer, uint32_t level) noexcept {
  if (tracer == nullptr) return nullptr;
  record.buffer = nullptr;
  result_code_t result = tracer->AllocRecord(level, &record.buffer, kInitialRecordSize);
  if (result != 0 || record.buffer == nullptr) {
    // A refused record is never written to or committed.
    record.buffer = nullptr;
    return nullptr;
  }
  record.tracer = tracer;
  return &record;
}

}  // namespace trace
}  // namespace tova
