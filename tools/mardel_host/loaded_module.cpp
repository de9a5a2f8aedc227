/*
 * Resolves the module's exports once at opening and lets its last answer about unloading decide
 * whether the destructor closes the library.
 */
#include "tools/mardel_host/loaded_module.h"

#include <dlfcn.h>

#include "tova/rtl/result_codes.h"

namespace mardel_host {

LoadedModule::~LoadedModule() {
  if (m_handle != nullptr && !m_keep_loaded) dlclose(m_handle);
}

bool LoadedModule::Open(const std::string& path) {
  m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (m_handle == nullptr) {
    // Read once into a local, because dlerror() clears the pending message and a second call would
    // return null.
    const char* error = dlerror();
    m_error = error != nullptr ? error : "dlopen failed";
    return false;
  }
  m_get_object_factory =
      reinterpret_cast<GetObjectFactoryFn>(dlsym(m_handle, kGetObjectFactoryName));
  m_can_unload_module = reinterpret_cast<CanUnloadModuleFn>(dlsym(m_handle, kCanUnloadModuleName));
  m_module_version =
      static_cast<const tova::ModuleVersionRecord*>(dlsym(m_handle, kModuleVersionName));
  return true;
}

tova::result_code_t LoadedModule::CanUnload() {
  if (m_can_unload_module == nullptr) {
    // With nobody to ask, the library stays mapped for the life of the process.
    m_keep_loaded = true;
    return tova::eNotImplemented;
  }
  const tova::result_code_t result = m_can_unload_module();
  // Each call replaces the previous answer.
  m_keep_loaded = result != tova::sOk;
  return result;
}

}  // namespace mardel_host
