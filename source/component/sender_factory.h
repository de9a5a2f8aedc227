// Factory function of the user-feedback sender classes (lintra_engine/source/sender/source/),
// reached by tovaGetObjectFactory for the class ids it does not serve itself. Any thread.
#ifndef SOURCE_COMPONENT_SENDER_FACTORY_H_
#define SOURCE_COMPONENT_SENDER_FACTORY_H_

#include "host_api/tova/iobject.h"
#include "host_api/tova/iservice_locator.h"

namespace ostrel {
namespace anti_phishing {

constexpr tova::clsid_t kSenderClassId = 0x0854c37d;
constexpr tova::clsid_t kSenderClassId2 = 0x1b622bd4;

// For a sender class id: a new factory of that class queried for tova::IObjectFactory into
// *out, and that result. Any other class id: *out = null and eNotImplemented. A null `out`
// gives eInvalidArgument. Never throws.
tova::result_code_t CreateSenderFactory(tova::IServiceLocator* locator, tova::clsid_t clsid,
                                        tova::IObjectFactory** out);

}  // namespace anti_phishing
}  // namespace ostrel

#endif  // SOURCE_COMPONENT_SENDER_FACTORY_H_
