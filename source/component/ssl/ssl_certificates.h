// The certificate chain and leaf certificate objects over the host's chain (see
// certificate_chain.h for the interfaces and their threading rules). Nothing here checks a
// certificate: no signature, chain, validity period, key usage or host-name match.
#ifndef SOURCE_COMPONENT_SSL_SSL_CERTIFICATES_H_
#define SOURCE_COMPONENT_SSL_SSL_CERTIFICATES_H_

#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "host_api/uf/server_certificate.h"
#include "source/component/ssl/certificate_chain.h"
#include "tova/rtl/vector.h"

namespace ostrel {
namespace mardel {
namespace ssl {

// Empty for a null host chain; otherwise a chain object holding a reference on it.
std::shared_ptr<phishing::ssl::ICertificateChain> MakeCertificateChain(
    uf::services::anti_phishing::heuristic::IServerCertificateChain* chain);

class CertificateChain final : public phishing::ssl::ICertificateChain {
 public:
  // Takes a reference on `chain` (not null) until destruction.
  explicit CertificateChain(uf::services::anti_phishing::heuristic::IServerCertificateChain* chain);
  ~CertificateChain() override;
  CertificateChain(const CertificateChain&) = delete;
  CertificateChain& operator=(const CertificateChain&) = delete;

  tova::result_code_t PassThrough(void* argument) override;
  std::shared_ptr<phishing::ssl::ICertificate> GetLeafCertificate() override;

 private:
  uf::services::anti_phishing::heuristic::IServerCertificateChain* m_chain;
};

class Certificate final : public phishing::ssl::ICertificate {
 public:
  // Takes over the bytes and the allocator reference; they are freed through that allocator.
  explicit Certificate(tova::types::vector_t<unsigned char>&& der) noexcept
      : m_der(std::move(der)) {}

  phishing::ssl::CertificateInfo Parse() const override;
  std::pair<const unsigned char*, size_t> GetData() const override {
    return {m_der.data(), m_der.size()};
  }

 private:
  tova::types::vector_t<unsigned char> m_der;
};

// The text Parse throws for the exception `failure`: "detail::ParseX509Certificate failed
// with " and, in double quotes, the text of each level of nesting, outermost first.
std::string DescribeParseFailure(const std::exception_ptr& failure);

}  // namespace ssl
}  // namespace mardel
}  // namespace ostrel

#endif  // SOURCE_COMPONENT_SSL_SSL_CERTIFICATES_H_
