// One trace line of a host-facing object, written piece by piece and committed when the line
// goes out of scope. A level the tracer declines (or a null tracer) makes every piece a no-op.
// Lives on the stack of the writing thread; never throws, never allocates.
//
//   TraceLine(tracer, tova::trace::kLevelDetail) << "SetStorage(" << Address(storage) << ")";
#ifndef SOURCE_COMPONENT_SERVICE_TRACE_LINE_H_
#define SOURCE_COMPONENT_SERVICE_TRACE_LINE_H_

#include <cstdint>
#include <string_view>

#include "host_api/tova/itracer.h"
#include "tova/rtl/basic_string.h"
#include "tova/trace/trace_check.h"
#include "tova/trace/trace_record.h"
#include "tova/trace/trace_stream.h"

namespace ostrel {
namespace mardel {

// Piece wrappers: an address ("0x" and lower-case digits), a boolean digit, a signed number.
struct Address {
  const void* value;
};
struct Digit {
  bool value;
};
struct Signed {
  int64_t value;
};
// A floating-point number in fixed notation with six decimals.
struct Fixed {
  double value;
};
// A result code: "0x", eight lower-case hexadecimal digits, " (", its name, ")".
struct Result {
  tova::result_code_t code;
};

class TraceLine {
 public:
  TraceLine(tova::ITracer* tracer, uint32_t level) noexcept {
    if (tova::trace::BeginTraceRecord(m_record, tracer, level) != nullptr) {
      tova::trace::InitTraceStream(m_stream, m_record);
      m_open = true;
    }
  }
  ~TraceLine() {
    if (m_open) tova::trace::CommitTraceRecord(m_stream);
  }
  TraceLine(const TraceLine&) = delete;
  TraceLine& operator=(const TraceLine&) = delete;

  TraceLine& operator<<(const char* text) noexcept {
    if (m_open) tova::trace::WriteTraceString(m_stream, text);
    return *this;
  }
  TraceLine& operator<<(std::string_view text) noexcept {
    if (m_open) tova::trace::WriteTraceString(m_stream, text);
    return *this;
  }
  TraceLine& operator<<(const tova::string16_t& text) noexcept {
    if (m_open) tova::trace::WriteTraceWide(m_stream, text);
    return *this;
  }
  TraceLine& operator<<(uint64_t value) noexcept {
    if (m_open) tova::trace::WriteTraceUnsigned(m_stream, value);
    return *this;
  }
  TraceLine& operator<<(Address address) noexcept {
    if (m_open) tova::trace::WriteTraceAddress(m_stream, address.value);
    return *this;
  }
  TraceLine& operator<<(Digit digit) noexcept {
    if (m_open) tova::trace::WriteTraceBool(m_stream, digit.value);
    return *this;
  }
  TraceLine& operator<<(Signed number) noexcept {
    if (m_open) tova::trace::WriteTraceSigned(m_stream, number.value);
    return *this;
  }
  TraceLine& operator<<(Fixed number) noexcept {
    if (m_open) tova::trace::WriteTraceDouble(m_stream, number.value);
    return *this;
  }
  TraceLine& operator<<(Result result) noexcept {
    if (m_open) tova::trace::WriteTraceResult(m_stream, result.code);
    return *this;
  }

 private:
  tova::trace::TraceRecord m_record;
  tova::trace::TraceStream m_stream;
  bool m_open = false;
};

}  // namespace mardel
}  // namespace ostrel

#endif  // SOURCE_COMPONENT_SERVICE_TRACE_LINE_H_
