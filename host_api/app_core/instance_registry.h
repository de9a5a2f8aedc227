// The host's registry of service instances: a newer feedback-sender instance that has taken
// over from an older one registers itself there. What the host does with it is its own
// business. Reached through the locator under a non-zero service key. Any host thread.
#ifndef HOST_API_APP_CORE_INSTANCE_REGISTRY_H_
#define HOST_API_APP_CORE_INSTANCE_REGISTRY_H_

#include <cstdint>

#include "host_api/tova/iobject.h"

class HostInstanceRegistry : public tova::IObject {
 public:
  static constexpr tova::iid_t IID = 0x3caf56b8;
  static constexpr uint32_t kServiceKey = 0xf13ef18d;

  // Slots 3 to 8 are the host's; the module never calls them.
  virtual tova::result_code_t Reserved3() = 0;
  virtual tova::result_code_t Reserved4() = 0;
  virtual tova::result_code_t Reserved5() = 0;
  virtual tova::result_code_t Reserved6() = 0;
  virtual tova::result_code_t Reserved7() = 0;
  virtual tova::result_code_t Reserved8() = 0;
  // slot 9: `instance` is the newer instance's primary interface; the host takes its own
  // reference when it keeps it.
  virtual tova::result_code_t RegisterInstance(tova::IObject* instance) = 0;
};

#endif  // HOST_API_APP_CORE_INSTANCE_REGISTRY_H_
