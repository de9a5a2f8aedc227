// RequireService: what a framework object's constructor does when its object root found no
// allocator or tracer on the creating locator. Called from constructors; any thread.
#ifndef SOURCE_COMPONENT_REQUIRE_SERVICE_H_
#define SOURCE_COMPONENT_REQUIRE_SERVICE_H_

#include "host_api/tova/iservice_locator.h"
#include "tova/rtl/error_handling/get_interface_exception.h"
#include "tova/rtl/objclient.h"
#include "tova/rtl/result_codes.h"

namespace ostrel {
namespace mardel {

// Throws tova::GetInterfaceException for the service `I`: with the locator's own code when the
// lookup fails, with eUnexpected when it now succeeds (absent a moment ago: still unusable).
template <typename I>
[[noreturn]] void RequireService(tova::IServiceLocator* locator, const char* sourceFile) {
  I* service = tova::GetInterface<I>(locator);
  service->Release();
  throw tova::GetInterfaceException({sourceFile, __LINE__}, I::IID, 0, tova::eUnexpected);
}

}  // namespace mardel
}  // namespace ostrel

#endif  // SOURCE_COMPONENT_REQUIRE_SERVICE_H_
