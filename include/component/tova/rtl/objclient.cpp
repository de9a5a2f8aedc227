/*
 * Wraps the locator's result-code interface so that callers get either a usable pointer or an
 * exception.
 */
#include "tova/rtl/objclient.h"

#include "tova/rtl/result_codes.h"

namespace tova {

void* GetInterface(IServiceLocator* locator, iid_t iid, uint32_t serviceKey) {
  static constexpr source_location kLocation{"include/component/tova/rtl/objclient", 103};
  if (locator == nullptr) throw GetInterfaceException(kLocation, iid, serviceKey, eInvalidArgument);
  void* object = nullptr;
  const result_code_t result = locator->GetInterface(iid, serviceKey, &object);
  // The code is checked before the pointer, so a failure is reported with the locator's own code
  // rather than eUnexpected.
  if (TOVA_FAILED(result)) throw GetInterfaceException(kLocation, iid, serviceKey, result);
  if (object == nullptr) throw GetInterfaceException(kLocation, iid, serviceKey, eUnexpected);
  return object;
}

}  // namespace tova
