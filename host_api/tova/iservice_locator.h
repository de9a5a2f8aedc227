// The host's service locator: the module's only way to reach host services.
// May be called from any thread.
#ifndef HOST_API_TOVA_ISERVICE_LOCATOR_H_
#define HOST_API_TOVA_ISERVICE_LOCATOR_H_

#include "host_api/tova/iobject.h"

namespace tova {

class IServiceLocator : public IObject {
 public:
  // Not fixed by the host's documentation; chosen here.
  static constexpr iid_t IID = 0x6a1e6f9d;
  // slot 3: a negative result means the service is absent. The service key is 0 for
  // every service but the instance registry.
  virtual result_code_t GetInterface(iid_t iid, uint32_t serviceKey, void** out) = 0;
};

}  // namespace tova

#endif  // HOST_API_TOVA_ISERVICE_LOCATOR_H_
