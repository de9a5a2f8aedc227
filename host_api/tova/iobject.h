// Base interface of every framework object, and the object factory handed out by the module.
// All methods may be called from any thread; reference counts are atomic.
#ifndef HOST_API_TOVA_IOBJECT_H_
#define HOST_API_TOVA_IOBJECT_H_

#include "host_api/tova/types.h"

namespace tova {

class IServiceLocator;

// Slots 0-2 of every interface. QueryInterface answers id 0 with the object's primary
// interface; an unknown id gives eInterfaceNotSupported and writes null to *out.
// Host interfaces have no virtual destructors: objects go away through Release.
class IObject {
 public:
  static constexpr iid_t IID = 0;
  virtual uint32_t AddRef() = 0;                                    // slot 0: the new count
  virtual uint32_t Release() = 0;                                   // slot 1: the new count
  virtual result_code_t QueryInterface(iid_t iid, void** out) = 0;  // slot 2
};

class IObjectFactory : public IObject {
 public:
  static constexpr iid_t IID = 0x80077a33;
  // slot 3: builds the object with the host's locator and returns the requested interface.
  virtual result_code_t CreateInstance(IServiceLocator* locator, iid_t iid, void** out) = 0;
};

}  // namespace tova

#endif  // HOST_API_TOVA_IOBJECT_H_
