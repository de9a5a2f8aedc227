// The two records of the cloud's verdict-change exchange, laid out as the host serializer reads
// them through their descriptors: a request per check, a response per answer. The descriptors
// and helpers are constant module data, shared read-only by all threads.
#ifndef ENGINE_RMS_VERDICT_CHANGE_RECORDS_H_
#define ENGINE_RMS_VERDICT_CHANGE_RECORDS_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "tova/rtl/basic_string.h"
#include "tova/rtl/ser_obj_descriptor_helper.h"
#include "tova/trace/trace_stream.h"

namespace qarn {
namespace change_verdict {

// Scalars have no initialisers: the helper's default construction writes only the string.
struct VerdictChangeRequest {
  static constexpr uint64_t kTypeId = 0x238e6f1c;
  static constexpr uint32_t kRecType = 3;

  tova::string8_t detect_name;  // rule name; empty for a check by record id
  uint32_t rec_type;            // always kRecType
  uint64_t rec_id;              // 0 for a check by name
  uint64_t rec_revision;        // always 0
};

static_assert(sizeof(VerdictChangeRequest) == 72, "host serializer layout");
static_assert(offsetof(VerdictChangeRequest, detect_name) == 0 &&
                  offsetof(VerdictChangeRequest, rec_type) == 48 &&
                  offsetof(VerdictChangeRequest, rec_id) == 56 &&
                  offsetof(VerdictChangeRequest, rec_revision) == 64,
              "host serializer layout");

struct VerdictChangeResponse {
  static constexpr uint64_t kTypeId = 0x4ad2c081;

  uint32_t actions;  // bits of ostrel::mardel::rms::VerdictAction
};

static_assert(sizeof(VerdictChangeResponse) == 4 && offsetof(VerdictChangeResponse, actions) == 0,
              "host serializer layout");

// The descriptors handed to the host serializer with each record.
extern const tova::SerObjDescriptor* const kVerdictChangeRequestDescriptor;
extern const tova::SerObjDescriptor* const kVerdictChangeResponseDescriptor;

}  // namespace change_verdict
}  // namespace qarn

namespace ostrel {
namespace mardel {
namespace rms {

enum VerdictAction : uint32_t {
  None = 0,
  ConvertToSilent = 2,
  TurnOffForever = 4,  // tested before ConvertToSilent
};

// "VerdictChangeRequest(m_detect_name=\"<name>\", m_rec_id=0x<hex>)", the form every trace
// about a check uses.
std::string FormatVerdictChangeRequest(const qarn::change_verdict::VerdictChangeRequest& check);
// The same text into a trace line; never allocates.
void WriteVerdictChangeRequest(tova::trace::TraceStream& stream,
                               const qarn::change_verdict::VerdictChangeRequest& check) noexcept;

}  // namespace rms
}  // namespace mardel
}  // namespace ostrel

#endif  // ENGINE_RMS_VERDICT_CHANGE_RECORDS_H_
