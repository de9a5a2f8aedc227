// Exported entry points and version record of libmardel.so: the only names the module exports.
// The host may call them from any thread.
#include "host_api/tova/iobject.h"
#include "host_api/tova/iservice_locator.h"
#include "source/component/module_version.h"
#include "source/component/object_factories.h"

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

// tovaModuleVersion is defined with the version reader (module_version.cpp).
