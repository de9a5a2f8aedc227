/*
 * Turns each added name or record id into a verdict-change record, stores it, traces it and
 * returns its position. A record made here carries either a name or an id; the other field stays
 * empty or 0.
 */
#include "engine/rms/rms_request_base.h"

#include <utility>

#include "tova/trace/trace_record.h"
#include "tova/trace/trace_stream.h"

namespace ostrel {
namespace mardel {
namespace rms {

using qarn::change_verdict::VerdictChangeRequest;

RmsRequestBase::RmsRequestBase(tova::IBinarySerializer2* serializer, tova::ITracer* tracer)
    : tova::TracerProvider(tracer), m_serializer(serializer) {}

uint32_t RmsRequestBase::AddCheck(const std::string& detectName) {
  return Append(VerdictChangeRequest{tova::string8_t(detectName.data(), detectName.size()),
                                     VerdictChangeRequest::kRecType, 0, 0});
}

uint32_t RmsRequestBase::AddCheck(uint64_t recordId) {
  return Append(
      VerdictChangeRequest{tova::string8_t(), VerdictChangeRequest::kRecType, recordId, 0});
}

uint32_t RmsRequestBase::Append(VerdictChangeRequest&& check) {
  // Stored before it is traced: `check` is moved from here, so the line below is written from the
  // stored element.
  m_checks.push_back(std::move(check));
  tova::trace::TraceRecord record;
  if (tova::trace::BeginTraceRecord(record, GetTracer(), tova::trace::kLevelDetail) != nullptr) {
    tova::trace::TraceStream stream;
    tova::trace::InitTraceStream(stream, record);
    tova::trace::WriteTraceString(stream, "AddCheck add ");
    WriteVerdictChangeRequest(stream, m_checks.back());
    tova::trace::CommitTraceRecord(stream);
  }
  // The third check makes the size 3 and gets index 2.
  return static_cast<uint32_t>(m_checks.size() - 1);
}

}  // namespace rms
}  // namespace mardel
}  // namespace ostrel
