// The module's class-id table: what tovaGetObjectFactory hands out, and whether the module may
// be unloaded. Called by the exported entry points (module_entry.cpp) from any thread.
#ifndef SOURCE_COMPONENT_OBJECT_FACTORIES_H_
#define SOURCE_COMPONENT_OBJECT_FACTORIES_H_

#include "host_api/tova/iobject.h"
#include "host_api/tova/iservice_locator.h"

namespace ostrel {
namespace mardel {

constexpr tova::clsid_t kAntiPhishingServiceClassId = 0x0b301cbf;
constexpr tova::clsid_t kSessionFactoryClassId = 0xc8de99fc;
constexpr tova::clsid_t kSessionFactoryAuditModeClassId = 0x3ec85b27;

// A new factory object for `clsid` into *out (one reference): the module's own classes, then
// the feedback-sender classes; any other id gives eNotImplemented and a null *out.
tova::result_code_t GetObjectFactory(tova::IServiceLocator* locator, tova::clsid_t clsid,
                                     tova::IObjectFactory** out) noexcept;

// sOk while no framework object of the module is alive, sFalse otherwise.
tova::result_code_t CanUnloadModule() noexcept;

}  // namespace mardel
}  // namespace ostrel

#endif  // SOURCE_COMPONENT_OBJECT_FACTORIES_H_
