// Exported entry points and version record of libmardel.so: the only names the module exports.
// The host may call them from any thread.
#include "host_api/tova/iobject.h"
#include "host_api/tova/iservice_locator.h"
#include "source/component/object_factories.h"
#include "tova/rtl/module_version.h"

#define MARDEL_EXPORT __attribute__((visibility("default")))

extern "C" {

MARDEL_EXPORT tova::result_code_t tovaGetObjectFactory(tova::IServiceLocator* locator,
                                                       tova::clsid_t clsid,
                                                       tova::IObjectFactory** factory) {
  return ostrel::mardel::GetObjectFactory(locator, clsid, factory);
}

MARDEL_EXPORT tova::result_code_t tovaCanUnloadModule() {
  return ostrel::mardel::CanUnloadModule();
}

}  // extern "C"

namespace {
constexpr char kVersionText[] =
    "$Company: Ostrel $\n"
    "$FileDescription: Mardel anti-phishing engine $\n"
    "$FileVersion: 1.0.0.1 $\n"
    "$LegalCopyright: Ostrel $\n"
    "$LegalTrademarks: Ostrel $\n"
    "$ProductName: Mardel $\n"
    "$ProductVersion: 1.0.0.1 $\n"
    "$InternalName: libmardel.so $\n"
    "$OriginalFilename: libmardel.so $\n";
}  // namespace

extern "C" MARDEL_EXPORT const tova::ModuleVersionRecord tovaModuleVersion = {
    1, {1, 0, 0, 1}, {1, 0, 0, 1}, 0, kVersionText, kVersionText + sizeof(kVersionText) - 1};
