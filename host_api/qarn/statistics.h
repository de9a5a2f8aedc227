// The host's statistics gate: asked with a statistics stream name, it says whether a record may
// be sent on that stream and hands out the sender that takes it. Any thread.
#ifndef HOST_API_QARN_STATISTICS_H_
#define HOST_API_QARN_STATISTICS_H_

#include <cstdint>

#include "host_api/tova/iobject.h"
#include "host_api/tova/ser_obj_ref.h"

namespace qarn {
namespace statistics {

// A UTF-16 text: [begin, end), not terminated.
struct WideRange {
  const char16_t* begin;
  const char16_t* end;
};

class IStatisticsSender : public tova::IObject {
 public:
  // Takes the record of `ref` (record, descriptor, object slot left null); the host may leave
  // a counted object in the slot for the caller to release. Negative: not sent.
  virtual tova::result_code_t Reserved3() = 0;                 // slot 3
  virtual tova::result_code_t Send(tova::SerObjRef* ref) = 0;  // slot 4
};

class IStatisticsSendChecker : public tova::IObject {
 public:
  static constexpr tova::iid_t IID = 0xf0605c1a;
  // Answers of CheckSend.
  static constexpr tova::result_code_t kSend = 0;  // *sender holds a reference to use
  static constexpr tova::result_code_t kNoNeed = 1;
  static constexpr tova::result_code_t kStreamNotFound =
      static_cast<tova::result_code_t>(0x8000004c);
  static constexpr tova::result_code_t kDisabledByProduct =
      static_cast<tova::result_code_t>(0x80230012);

  virtual tova::result_code_t CheckSend(const WideRange* streamName,
                                        IStatisticsSender** sender) = 0;  // slot 3
};

}  // namespace statistics
}  // namespace qarn

#endif  // HOST_API_QARN_STATISTICS_H_
