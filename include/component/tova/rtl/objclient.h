// Service lookup through the host's service locator: asks for an interface and throws
// tova::GetInterfaceException when the locator answers with a failure code. Any thread; the
// caller owns the reference it receives.
#ifndef TOVA_RTL_OBJCLIENT_H_
#define TOVA_RTL_OBJCLIENT_H_

#include <cstdint>

#include "host_api/tova/iservice_locator.h"
#include "host_api/tova/types.h"
#include "tova/rtl/error_handling/get_interface_exception.h"

namespace tova {

// The interface (iid, serviceKey) with one reference for the caller. A failure code throws
// GetInterfaceException with iid, key and that code; so does a null locator
// (eInvalidArgument) and a success without an interface (eUnexpected).
void* GetInterface(IServiceLocator* locator, iid_t iid, uint32_t serviceKey = 0);

// Typed form: I::IID names the interface.
template <typename I>
I* GetInterface(IServiceLocator* locator, uint32_t serviceKey = 0) {
  return static_cast<I*>(GetInterface(locator, I::IID, serviceKey));
}

}  // namespace tova

#endif  // TOVA_RTL_OBJCLIENT_H_
