// Host environment-variable expansion (product family and version). Any thread.
#ifndef HOST_API_TOVA_IENVIRONMENT_H_
#define HOST_API_TOVA_IENVIRONMENT_H_

#include "host_api/tova/iobject.h"

namespace tova {

class IEnvironment : public IObject {
 public:
  static constexpr iid_t IID = 0x6dd4bcbb;
  // slot 3: expands the %NAME% references of the NUL-terminated `text` into `out`; a negative
  // result means failure, and `out` is then not to be read.
  virtual result_code_t ExpandEnvironmentVars(const char16_t* text, string16_t& out) = 0;
};

}  // namespace tova

#endif  // HOST_API_TOVA_IENVIRONMENT_H_
