// One trace line of the record-management side on the host tracer (no prefix), written piece
// by piece and committed when it goes out of scope. A declined level or a null tracer makes
// every piece a no-op, so a check's text is only built for lines that are written. Lives on
// the stack of the writing thread; never throws, never allocates.
//
//   RmsTraceLine(tracer, tova::trace::kLevelWarning) << check << " failed with error "
//                                                    << Result{code};
#ifndef ENGINE_RMS_RMS_TRACE_LINE_H_
#define ENGINE_RMS_RMS_TRACE_LINE_H_

#include <cstdint>

#include "engine/rms/verdict_change_records.h"
#include "host_api/tova/itracer.h"
#include "tova/trace/trace_check.h"
#include "tova/trace/trace_record.h"
#include "tova/trace/trace_stream.h"

namespace ostrel {
namespace mardel {
namespace rms {

// A result code: "0x", eight lower-case hexadecimal digits, " (", its name, ")".
struct TracedResult {
  tova::result_code_t code;
};
// Lower-case hexadecimal digits without leading zeros and without "0x".
struct TracedHex {
  uint64_t value;
};

class RmsTraceLine {
 public:
  RmsTraceLine(tova::ITracer* tracer, uint32_t level) noexcept {
    if (tova::trace::BeginTraceRecord(m_record, tracer, level) != nullptr) {
      tova::trace::InitTraceStream(m_stream, m_record);
      m_open = true;
    }
  }
  ~RmsTraceLine() {
    if (m_open) tova::trace::CommitTraceRecord(m_stream);
  }
  RmsTraceLine(const RmsTraceLine&) = delete;
  RmsTraceLine& operator=(const RmsTraceLine&) = delete;

  RmsTraceLine& operator<<(const char* text) noexcept {
    if (m_open) tova::trace::WriteTraceString(m_stream, text);
    return *this;
  }
  RmsTraceLine& operator<<(const qarn::change_verdict::VerdictChangeRequest& check) noexcept {
    if (m_open) WriteVerdictChangeRequest(m_stream, check);
    return *this;
  }
  RmsTraceLine& operator<<(TracedResult result) noexcept {
    if (m_open) tova::trace::WriteTraceResult(m_stream, result.code);
    return *this;
  }
  RmsTraceLine& operator<<(TracedHex hex) noexcept {
    if (m_open) tova::trace::WriteTraceUnsignedBase(m_stream, hex.value, 16, "", 0);
    return *this;
  }

 private:
  tova::trace::TraceRecord m_record;
  tova::trace::TraceStream m_stream;
  bool m_open = false;
};

}  // namespace rms
}  // namespace mardel
}  // namespace ostrel

#endif  // ENGINE_RMS_RMS_TRACE_LINE_H_
