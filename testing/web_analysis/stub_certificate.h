// Stand-ins for the module's certificate chain and leaf certificate in tests of the web data:
// the certificate answers a chosen CertificateInfo (or throws a chosen error) and its DER bytes;
// the chain hands out a chosen leaf (or none, or throws). Both count their calls. One thread.
#ifndef TESTING_WEB_ANALYSIS_STUB_CERTIFICATE_H_
#define TESTING_WEB_ANALYSIS_STUB_CERTIFICATE_H_

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "source/component/ssl/certificate_chain.h"

namespace web_testing {

class StubCertificate : public phishing::ssl::ICertificate {
 public:
  explicit StubCertificate(phishing::ssl::CertificateInfo info, std::string der = "")
      : m_info(std::move(info)), m_der(std::move(der)) {}

  // Parse throws std::runtime_error with this text from now on.
  void FailParseWith(std::string message) { m_parseError = std::move(message); }

  phishing::ssl::CertificateInfo Parse() const override;
  std::pair<const unsigned char*, size_t> GetData() const override;
  size_t ParseCalls() const { return m_parseCalls; }

 private:
  phishing::ssl::CertificateInfo m_info;
  std::string m_der;
  std::optional<std::string> m_parseError;
  mutable size_t m_parseCalls = 0;
};

class StubCertificateChain : public phishing::ssl::ICertificateChain {
 public:
  // `leaf` may be empty: the chain has no leaf certificate.
  explicit StubCertificateChain(std::shared_ptr<phishing::ssl::ICertificate> leaf = nullptr)
      : m_leaf(std::move(leaf)) {}

  // GetLeafCertificate throws std::runtime_error with this text from now on.
  void FailLeafWith(std::string message) { m_leafError = std::move(message); }
  // GetLeafCertificate throws an int (no std::exception) from now on.
  void FailLeafWithNonStd() { m_leafThrowsNonStd = true; }

  tova::result_code_t PassThrough(void* argument) override;
  std::shared_ptr<phishing::ssl::ICertificate> GetLeafCertificate() override;
  size_t LeafCalls() const { return m_leafCalls; }

 private:
  std::shared_ptr<phishing::ssl::ICertificate> m_leaf;
  std::optional<std::string> m_leafError;
  bool m_leafThrowsNonStd = false;
  size_t m_leafCalls = 0;
};

}  // namespace web_testing

#endif  // TESTING_WEB_ANALYSIS_STUB_CERTIFICATE_H_
