// The user-feedback interface of the module's sender classes: the host reports a page URL, the
// redirect chain that led to it and a payload of bytes. Also the redirector through which an
// older sender instance learns of the newer one it forwards to. Any host thread, at any time.
#ifndef HOST_API_OSTREL_ANTI_PHISHING_SENDER_H_
#define HOST_API_OSTREL_ANTI_PHISHING_SENDER_H_

#include "host_api/ostrel/logic_redirector.h"
#include "host_api/tova/iobject.h"

namespace ostrel {
namespace anti_phishing {

class IAntiPhishingSender2 : public tova::IObject {
 public:
  static constexpr tova::iid_t IID = 0x80eef636;
  // slot 3: all three arguments are read only.
  virtual tova::result_code_t Send(const tova::string8_t& url,
                                   const tova::types::vector_t<tova::string8_t>& redirectUrls,
                                   const tova::types::vector_t<unsigned char>& payload) = 0;
};

using AntiPhishingSenderRedirector = ILogicRedirector<IAntiPhishingSender2, 3832113243>;
static_assert(AntiPhishingSenderRedirector::IID == 0xe469685b, "sender redirector id");

}  // namespace anti_phishing
}  // namespace ostrel

#endif  // HOST_API_OSTREL_ANTI_PHISHING_SENDER_H_
