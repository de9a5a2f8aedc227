// The product feature gate: peer-to-peer sending of user feedback is allowed only inside the
// host product family "zeb" from version 21.25 on. Asked once by the peer-to-peer feedback
// sender while it is constructed; holds no state and no lock, so any thread may ask.
#ifndef LINTRA_ENGINE_SOURCE_FEATURE_CHECKER_SOURCE_FEATURE_CHECKER_H_
#define LINTRA_ENGINE_SOURCE_FEATURE_CHECKER_SOURCE_FEATURE_CHECKER_H_

#include <cstdint>

#include "host_api/tova/iservice_locator.h"

namespace ostrel {
namespace anti_phishing {

// 0 when peer-to-peer sending is allowed, 1 when it is not, a negative result code when a host
// service, the narrowing of the version text or its parse failed (traced at level 300 on the
// locator's tracer). Expands %ProductTypeFamily% and, only for the family "zeb",
// %ProductVersion% through the host's tova::IEnvironment; keeps no reference. Never throws.
int32_t IsP2PDisabled(tova::IServiceLocator* sl) noexcept;

}  // namespace anti_phishing
}  // namespace ostrel

#endif  // LINTRA_ENGINE_SOURCE_FEATURE_CHECKER_SOURCE_FEATURE_CHECKER_H_
