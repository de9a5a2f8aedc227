// Stand-in until the feedback sender classes exist: no class id is served.
#include "source/component/sender_factory.h"
#include "tova/rtl/result_codes.h"

namespace ostrel {
namespace anti_phishing {

tova::result_code_t CreateSenderFactory(tova::IServiceLocator* /*locator*/, tova::clsid_t /*clsid*/,
                                        tova::IObjectFactory** out) {
  if (out == nullptr) return tova::eInvalidArgument;
  *out = nullptr;
  return tova::eNotImplemented;
}

}  // namespace anti_phishing
}  // namespace ostrel
