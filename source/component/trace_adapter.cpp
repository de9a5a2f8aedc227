#include "source/component/trace_adapter.h"

#include "tova/trace/trace_record.h"
#include "tova/trace/trace_stream.h"

namespace ostrel {

unsigned TraceAdapter::MapLevel(int level) noexcept {
  switch (level) {
    case 0:
    case 500:
    case 700:
    case 800:
      return static_cast<unsigned>(level);
    default:
      return tova::trace::kLevelError;
  }
}

void TraceAdapter::Trace(const char* text, int level) {
  tova::trace::TraceRecord record;
  if (tova::trace::BeginTraceRecord(record, GetTracer(), MapLevel(level)) == nullptr) return;
  tova::trace::TraceStream stream;
  tova::trace::InitTraceStream(stream, record);
  tova::trace::WriteTraceString(stream, text);
  tova::trace::CommitTraceRecord(stream);
}

}  // namespace ostrel
