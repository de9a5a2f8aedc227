// The message header of the HTTP response that the host passes with a session. The module asks
// it for the values of one field ("content-type") on the thread that creates the session and
// keeps no reference. Reference counting is atomic.
//
// The host's documentation fixes neither the interface id nor the argument types; both are
// chosen here.
#ifndef HOST_API_UF_HTTP_MESSAGE_HEADER_H_
#define HOST_API_UF_HTTP_MESSAGE_HEADER_H_

#include "host_api/tova/iobject.h"
#include "tova/rtl/basic_string.h"
#include "tova/rtl/vector.h"

namespace uf {
namespace services {
namespace anti_phishing {
namespace heuristic {

class IHttpMessageHeader : public tova::IObject {
 public:
  static constexpr tova::iid_t IID = 0x5c1e7a33;  // chosen here
  // Appends the values of the field `name` (NUL-terminated, any letter case) to `values`, in
  // the order the response carried them.
  virtual tova::result_code_t GetValues(const char* name,
                                        tova::types::vector_t<tova::string8_t>* values) = 0;  // 3
};

}  // namespace heuristic
}  // namespace anti_phishing
}  // namespace services
}  // namespace uf

#endif  // HOST_API_UF_HTTP_MESSAGE_HEADER_H_
