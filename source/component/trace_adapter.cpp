#include "source/component/trace_adapter.h"

#include "host_api/tova/iprefix_tracer.h"
#include "tova/object/object_ptr.h"
#include "tova/trace/prefix_tracer.h"
#include "tova/trace/trace_record.h"
#include "tova/trace/trace_stream.h"

namespace ostrel {
namespace {

// The live maximum a prefix tracer refuses new records above (the level source of the tracer
// behind it); the constant maximum for any other tracer, which decides each record itself.
const uint32_t* RefusalLevel(tova::ITracer* tracer) noexcept {
  static constexpr uint32_t kEveryLevel = UINT32_MAX;
  tova::ObjectPtr<tova::trace::IPrefixTracer> prefix;
  if (tracer == nullptr ||
      tracer->QueryInterface(tova::trace::IPrefixTracer::IID, prefix.put_void()) < 0 || !prefix) {
    return &kEveryLevel;
  }
  return tova::trace::FindMaxLevel(prefix->GetTracer());
}

}  // namespace

TraceAdapter::TraceAdapter(tova::ITracer* tracer) noexcept
    : TracerProvider(tracer), m_maxLevel(RefusalLevel(tracer)) {}

bool TraceAdapter::IsLevelOn(int level) const noexcept {
  return GetTracer() != nullptr && MapLevel(level) <= *m_maxLevel;
}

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
  if (!IsLevelOn(level)) return;
  tova::trace::TraceRecord record;
  if (tova::trace::BeginTraceRecord(record, GetTracer(), MapLevel(level)) == nullptr) return;
  tova::trace::TraceStream stream;
  tova::trace::InitTraceStream(stream, record);
  tova::trace::WriteTraceString(stream, text);
  tova::trace::CommitTraceRecord(stream);
}

}  // namespace ostrel
