// The host's cloud client facade: answers a request from the cloud client's cache at once, and
// on a miss asks the client to refresh its cache for later requests. May be called from any
// thread.
//
// Fixed here where the host's documentation is silent: slots 3 and 4, which the module never
// calls, and that the service name is handed by pointer.
#ifndef HOST_API_QARN_CLIENT_FACADE_H_
#define HOST_API_QARN_CLIENT_FACADE_H_

#include <cstdint>

#include "host_api/qarn/byte_range.h"
#include "host_api/tova/iobject.h"

namespace qarn {
namespace facade {

class IQarnClientFacade : public tova::IObject {
 public:
  static constexpr tova::iid_t IID = 0xeafd34bf;
  virtual tova::result_code_t ReservedSlot3() = 0;  // slot 3: not called by the module
  virtual tova::result_code_t ReservedSlot4() = 0;  // slot 4: not called by the module
  // slot 5: 0 the answer was cached and is in *response (which the caller then frees through
  // the allocator left in it); 1 not cached, a cache update was requested; anything else a
  // failure. *response is handed over empty and without an allocator.
  virtual tova::result_code_t CheckCachedRequest(const tova::string8_t* name,
                                                 const ByteRange* request,
                                                 tova::types::vector_t<uint8_t>* response) = 0;
};

}  // namespace facade
}  // namespace qarn

#endif  // HOST_API_QARN_CLIENT_FACADE_H_
