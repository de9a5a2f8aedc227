// Exported entry points of libmardel.so. The object factories are not built yet: every class
// id answers eNotImplemented with a null factory.
#include <cstdint>

#include "host_api/tova/iobject.h"
#include "host_api/tova/iservice_locator.h"

namespace {
constexpr tova::result_code_t kOk = 0;
constexpr tova::result_code_t kNotImplemented = static_cast<tova::result_code_t>(0x80000043);
constexpr tova::result_code_t kInvalidArgument = static_cast<tova::result_code_t>(0x80000046);
}  // namespace

extern "C" {

__attribute__((visibility("default"))) tova::result_code_t tovaGetObjectFactory(
    tova::IServiceLocator* /*locator*/, tova::clsid_t /*clsid*/, tova::IObjectFactory** factory) {
  if (factory == nullptr) return kInvalidArgument;
  *factory = nullptr;
  return kNotImplemented;
}

__attribute__((visibility("default"))) tova::result_code_t tovaCanUnloadModule() { return kOk; }

struct ModuleVersionRecord {
  uint32_t recordVersion;
  uint16_t fileVersion[4];
  uint16_t productVersion[4];
  uint32_t reserved;
  const char* textBegin;
  const char* textEnd;
};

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

extern "C" __attribute__((visibility("default"))) const ModuleVersionRecord tovaModuleVersion = {
    1, {1, 0, 0, 1}, {1, 0, 0, 1}, 0, kVersionText, kVersionText + sizeof(kVersionText) - 1};
