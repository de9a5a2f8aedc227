// Layout of the module's exported version record (`tovaModuleVersion`): record version, file
// and product versions as four 16-bit parts, and a text block of "$Key: value $" lines.
// Program data, read-only; any thread.
#ifndef TOVA_RTL_MODULE_VERSION_H_
#define TOVA_RTL_MODULE_VERSION_H_

#include <cstdint>

namespace tova {

struct ModuleVersionRecord {
  uint32_t recordVersion;
  uint16_t fileVersion[4];
  uint16_t productVersion[4];
  uint32_t reserved;
  const char* textBegin;
  const char* textEnd;
};

}  // namespace tova

#endif  // TOVA_RTL_MODULE_VERSION_H_
