// The host-facing interfaces of the anti-phishing service: whitelist questions, access to the
// session factories, and the HTTP and mail session factories of four and two generations.
// The opaque arguments (a, b, c) and the headers list are never read by the module; it only
// passes them on to a newer service instance. Any host thread may call at any time.
#ifndef HOST_API_UF_ANTI_PHISHING_H_
#define HOST_API_UF_ANTI_PHISHING_H_

#include <utility>

#include "host_api/tova/iobject.h"
#include "host_api/uf/sessions.h"
#include "tova/rtl/basic_string.h"
#include "tova/rtl/vector.h"

namespace uf {
namespace services {
namespace anti_phishing {
namespace heuristic {

// Described by their own headers; the session factories only pass them on.
class IHttpMessageHeader;
class IServerCertificateChain;

using HttpHeaders = tova::types::vector_t<std::pair<tova::string8_t, tova::string8_t>>;

class IHttpSessionFactory : public tova::IObject {
 public:
  static constexpr tova::iid_t IID = 0x6c5e6d58;
  virtual tova::result_code_t CreateSession(void* a, const char* url, void* b,
                                            IHttpSession** session) = 0;  // slot 3
  virtual tova::result_code_t CreatePluginSession(void* a, const char* url, void* b, void* c,
                                                  IHttpSession** session) = 0;  // slot 4
};

class IHttpSessionFactory2 : public tova::IObject {
 public:
  static constexpr tova::iid_t IID = 0x7f0939a6;
  virtual tova::result_code_t CreateSession(const char* url, const HttpHeaders& headers,
                                            IHttpSession** session) = 0;  // slot 3
  virtual tova::result_code_t CreatePluginSession(const char* url, const HttpHeaders& headers,
                                                  void* b, IHttpSession** session) = 0;  // 4
};

class IHttpSessionFactory3 : public tova::IObject {
 public:
  static constexpr tova::iid_t IID = 0x080e0930;
  virtual tova::result_code_t CreateSessionWithHeaders(const char* url,
                                                       IHttpMessageHeader* messageHeader,
                                                       IServerCertificateChain* certificateChain,
                                                       IHttpSession** session) = 0;  // slot 3
};

class IHttpSessionFactory4 : public tova::IObject {
 public:
  static constexpr tova::iid_t IID = 0x966a9c93;
  virtual tova::result_code_t CreateSessionWithHeaders(const char* url,
                                                       IHttpMessageHeader* messageHeader,
                                                       IServerCertificateChain* certificateChain,
                                                       IHttpSession3** session) = 0;  // slot 3
  virtual tova::result_code_t CreatePluginSession(const char* url, void* a,
                                                  IHttpSession3** session) = 0;         // slot 4
  virtual tova::result_code_t GetUrlIsWhitelisted(const char* url, bool* isWhite) = 0;  // 5
};

class IMailSessionFactory : public tova::IObject {
 public:
  static constexpr tova::iid_t IID = 0x85a13322;
  // `reserved` belongs to the host's older protocol and is ignored.
  virtual tova::result_code_t CreateMailSession(void* reserved, IMailSession** session) = 0;  // 3
};

class IMailSessionFactory2 : public tova::IObject {
 public:
  static constexpr tova::iid_t IID = 0xcf305eda;
  virtual tova::result_code_t CreateMailSession(IMailSession** session) = 0;  // slot 3
};

class IAntiPhishingService : public tova::IObject {
 public:
  static constexpr tova::iid_t IID = 0x6906d2f3;
  virtual tova::result_code_t GetHttpSessionFactory(IHttpSessionFactory** factory) = 0;       // 3
  virtual tova::result_code_t GetMailSessionFactory(IMailSessionFactory** factory) = 0;       // 4
  virtual tova::result_code_t GetDomainIsWhitelisted(const char* domain, bool* isWhite) = 0;  // 5
  virtual tova::result_code_t GetUrlIsWhitelisted(const char* url, bool* isWhite) = 0;        // 6
};

// The same whitelist questions, declared not to throw.
class IAntiPhishingService2 : public tova::IObject {
 public:
  static constexpr tova::iid_t IID = 0x3e081b79;
  virtual tova::result_code_t GetDomainIsWhitelisted(const char* domain,
                                                     bool* isWhite) noexcept = 0;  // slot 3
  virtual tova::result_code_t GetUrlIsWhitelisted(const char* url,
                                                  bool* isWhite) noexcept = 0;  // slot 4
};

}  // namespace heuristic
}  // namespace anti_phishing
}  // namespace services
}  // namespace uf

#endif  // HOST_API_UF_ANTI_PHISHING_H_
