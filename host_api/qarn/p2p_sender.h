// The host's asynchronous peer-to-peer channel and the callback through which it reports how a
// send ended. Send may be called from any thread; the callback may arrive on any host thread,
// before or after Send returns.
#ifndef HOST_API_QARN_P2P_SENDER_H_
#define HOST_API_QARN_P2P_SENDER_H_

#include <cstdint>

#include "host_api/qarn/byte_range.h"
#include "host_api/tova/iio.h"
#include "host_api/tova/iobject.h"

namespace qarn {

class IP2PSenderCallback : public tova::IObject {
 public:
  static constexpr tova::iid_t IID = 0x11c1547e;
  // 0 sent, 1 not required by the infrastructure, other values a failure.
  virtual tova::result_code_t OnRequestCompleted(int32_t result) = 0;  // slot 3
};

class IP2PSenderAsync : public tova::IObject {
 public:
  static constexpr tova::iid_t IID = 0x187e3729;
  // Negative: the message was not taken; otherwise its outcome comes through `callback`.
  // The host takes references of its own on `payload` and `callback` to keep them.
  virtual tova::result_code_t Send(uint32_t reserved0, uint32_t kind, const ByteRange* digest,
                                   tova::IIO* payload, const char* streamName,
                                   IP2PSenderCallback* callback,
                                   uint32_t reserved1) = 0;  // slot 3
};

}  // namespace qarn

#endif  // HOST_API_QARN_P2P_SENDER_H_
