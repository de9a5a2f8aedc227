// Told by a newer instance of a service that it takes over: from then on the older instance
// forwards its calls to `instance`. The id is the template's second argument. Any thread.
#ifndef HOST_API_OSTREL_LOGIC_REDIRECTOR_H_
#define HOST_API_OSTREL_LOGIC_REDIRECTOR_H_

#include "host_api/tova/iobject.h"

namespace ostrel {

template <typename Interface, tova::iid_t Id>
class ILogicRedirector : public tova::IObject {
 public:
  static constexpr tova::iid_t IID = Id;
  virtual tova::result_code_t SetNextInstance(Interface* instance) = 0;  // slot 3
};

}  // namespace ostrel

#endif  // HOST_API_OSTREL_LOGIC_REDIRECTOR_H_
