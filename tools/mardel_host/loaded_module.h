// libmardel.so as a host sees it: opened with dlopen, its three exports resolved by name.
// Not thread-safe; one owner. The module is closed on destruction only if it said it may be
// unloaded (tovaCanUnloadModule answered sOk) or was never asked.
#ifndef TOOLS_MARDEL_HOST_LOADED_MODULE_H_
#define TOOLS_MARDEL_HOST_LOADED_MODULE_H_

#include <string>

#include "host_api/tova/iobject.h"
#include "host_api/tova/iservice_locator.h"
#include "tova/rtl/module_version.h"

namespace mardel_host {

using GetObjectFactoryFn = tova::result_code_t (*)(tova::IServiceLocator* locator,
                                                   tova::clsid_t clsid,
                                                   tova::IObjectFactory** factory);
using CanUnloadModuleFn = tova::result_code_t (*)();

constexpr char kGetObjectFactoryName[] = "tovaGetObjectFactory";
constexpr char kCanUnloadModuleName[] = "tovaCanUnloadModule";
constexpr char kModuleVersionName[] = "tovaModuleVersion";

class LoadedModule {
 public:
  LoadedModule() = default;
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;
  ~LoadedModule();

  // dlopen(path, RTLD_NOW | RTLD_LOCAL) and dlsym of the exports; false with Error() set
  // when the library cannot be opened. Missing exports are null, not an error here.
  bool Open(const std::string& path);
  const std::string& Error() const { return m_error; }

  GetObjectFactoryFn get_object_factory() const { return m_get_object_factory; }
  CanUnloadModuleFn can_unload_module() const { return m_can_unload_module; }
  const tova::ModuleVersionRecord* module_version() const { return m_module_version; }

  // Asks tovaCanUnloadModule; without that export, eNotImplemented. Only an sOk answer lets
  // the destructor close the library.
  tova::result_code_t CanUnload();

 private:
  void* m_handle = nullptr;
  bool m_keep_loaded = false;
  std::string m_error;
  GetObjectFactoryFn m_get_object_factory = nullptr;
  CanUnloadModuleFn m_can_unload_module = nullptr;
  const tova::ModuleVersionRecord* m_module_version = nullptr;
};

}  // namespace mardel_host

#endif  // TOOLS_MARDEL_HOST_LOADED_MODULE_H_
