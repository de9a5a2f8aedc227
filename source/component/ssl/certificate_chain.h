// The module's view of the server certificate chain of one page and of its leaf certificate.
// The HTML session makes the chain; the page's web data asks it for the leaf and parses that.
// Both are held in shared pointers. A chain and its certificates are used by one page at a
// time, on the thread that checks that page; nothing is locked.
#ifndef SOURCE_COMPONENT_SSL_CERTIFICATE_CHAIN_H_
#define SOURCE_COMPONENT_SSL_CERTIFICATE_CHAIN_H_

#include <cstddef>
#include <memory>
#include <utility>

#include "host_api/tova/types.h"
#include "source/component/ssl/certificate_info.h"

namespace phishing {
namespace ssl {

class ICertificate {
 public:
  virtual ~ICertificate() = default;

  // Reads the held DER bytes again on every call. Throws std::runtime_error, and nothing else,
  // when they cannot be read; the object stays as it was.
  virtual CertificateInfo Parse() const = 0;
  // The held bytes: pointer to the first one and their count.
  virtual std::pair<const unsigned char*, size_t> GetData() const = 0;
};

class ICertificateChain {
 public:
  virtual ~ICertificateChain() = default;

  // Forwards to the host chain's first operation and returns its result.
  virtual tova::result_code_t PassThrough(void* argument) = 0;
  // The leaf certificate with a copy of its DER bytes; empty when the host has none. A host
  // failure is thrown as tova::CheckResultFailedException carrying the host's code.
  virtual std::shared_ptr<ICertificate> GetLeafCertificate() = 0;
};

}  // namespace ssl
}  // namespace phishing

#endif  // SOURCE_COMPONENT_SSL_CERTIFICATE_CHAIN_H_
