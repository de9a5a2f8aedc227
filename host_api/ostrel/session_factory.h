// The module's engine-level session factory as the anti-phishing service and the host see it:
// three generations of HTML-session creation and the single builtin-match question of the
// whitelist (`detail::IFeatureChecker`). The object also offers the host's storage, update and
// object-state interfaces (host_api/app_core/object_state.h). Any thread may call.
#ifndef HOST_API_OSTREL_SESSION_FACTORY_H_
#define HOST_API_OSTREL_SESSION_FACTORY_H_

#include <cstdint>

#include "host_api/tova/iobject.h"

namespace uf {
namespace services {
namespace anti_phishing {
namespace heuristic {
class IHttpMessageHeader;
class IServerCertificateChain;
}  // namespace heuristic
}  // namespace anti_phishing
}  // namespace services
}  // namespace uf

namespace ostrel {
namespace mardel {

// The session of one page; described with the HTML session.
class IHtmlSession;

class ISessionFactory : public tova::IObject {
 public:
  static constexpr tova::iid_t IID = 0xb22c87b2;
  virtual tova::result_code_t CreateSession(const char* url, IHtmlSession** session) = 0;  // 3
};

class ISessionFactory2 : public tova::IObject {
 public:
  static constexpr tova::iid_t IID = 0x3f08402a;
  virtual tova::result_code_t CreateSession(
      const char* url, uf::services::anti_phishing::heuristic::IHttpMessageHeader* messageHeader,
      uf::services::anti_phishing::heuristic::IServerCertificateChain* certificateChain,
      IHtmlSession** session) = 0;  // slot 3
};

class ISessionFactory3 : public tova::IObject {
 public:
  static constexpr tova::iid_t IID = 0x480f70bc;
  virtual tova::result_code_t CreateSession(
      const char* url, uf::services::anti_phishing::heuristic::IHttpMessageHeader* messageHeader,
      uf::services::anti_phishing::heuristic::IServerCertificateChain* certificateChain,
      bool isTraffic, IHtmlSession** session) = 0;  // slot 3
};

namespace detail {

enum CheckedFeature : uint32_t {
  TrustedDomain = 0,
  TrustedUrl = 1,
  SkipTrustedDomain = 2,
};

class IFeatureChecker : public tova::IObject {
 public:
  static constexpr tova::iid_t IID = 0x06b37a6e;
  // sOk with whether the feature's builtin match holds for the URL; eUnexpected (and *matched
  // untouched) without a current engine.
  virtual tova::result_code_t CheckFeature(const char* url, CheckedFeature feature,
                                           bool* matched) = 0;  // slot 3
};

}  // namespace detail
}  // namespace mardel
}  // namespace ostrel

#endif  // HOST_API_OSTREL_SESSION_FACTORY_H_
