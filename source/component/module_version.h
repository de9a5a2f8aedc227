// The module's exported version record and the module version text made from it once. The
// record is program data; GetModuleVersion may be called from any thread.
#ifndef SOURCE_COMPONENT_MODULE_VERSION_H_
#define SOURCE_COMPONENT_MODULE_VERSION_H_

#include "tova/rtl/basic_string.h"
#include "tova/rtl/module_version.h"

extern "C" __attribute__((visibility("default"))) const tova::ModuleVersionRecord tovaModuleVersion;

namespace ostrel {
namespace mardel {

// The record's "$ProductVersion: <value> $" value, or its four product-version numbers joined
// by "." when they are all 0, the text block is shorter than the key or the value is not closed
// by " $". Returns 0, or 12 when memory for the text runs out (`out` is then left empty).
int ReadProductVersion(const tova::ModuleVersionRecord& record, tova::string8_t& out) noexcept;

// The record's product version up to its first '-'; "0.0.0.0" when it could not be read.
tova::string8_t MakeModuleVersion(const tova::ModuleVersionRecord& record);

// MakeModuleVersion of tovaModuleVersion, made on the first call and kept. Throws
// std::bad_alloc when the copy cannot be made.
tova::string8_t GetModuleVersion();

}  // namespace mardel
}  // namespace ostrel

#endif  // SOURCE_COMPONENT_MODULE_VERSION_H_
