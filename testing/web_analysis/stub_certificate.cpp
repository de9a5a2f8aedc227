/*
 * Plays back the answers a test has set. Each counter goes up before a chosen error is thrown, so
 * failed calls count as well.
 */
#include "testing/web_analysis/stub_certificate.h"

#include <stdexcept>

namespace web_testing {

phishing::ssl::CertificateInfo StubCertificate::Parse() const {
  ++m_parseCalls;
  if (m_parseError) throw std::runtime_error(*m_parseError);
  return m_info;
}

// The pointer looks into m_der and is valid only while this stub lives.
std::pair<const unsigned char*, size_t> StubCertificate::GetData() const {
  return {reinterpret_cast<const unsigned char*>(m_der.data()), m_der.size()};
}

tova::result_code_t StubCertificateChain::PassThrough(void*) { return 0; }

std::shared_ptr<phishing::ssl::ICertificate> StubCertificateChain::GetLeafCertificate() {
  ++m_leafCalls;
  // A chosen message wins over the int when both are set.
  if (m_leafError) throw std::runtime_error(*m_leafError);
  if (m_leafThrowsNonStd) throw 7;
  return m_leaf;
}

}  // namespace web_testing
