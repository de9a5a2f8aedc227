// The result of reading one X.509 certificate: the digest of its DER bytes, the issuer's and
// subject's names the module reports, and the subject alternative names grouped by kind.
// Plain values; copied freely between threads.
#ifndef SOURCE_COMPONENT_SSL_CERTIFICATE_INFO_H_
#define SOURCE_COMPONENT_SSL_CERTIFICATE_INFO_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace phishing {
namespace ssl {

// The context tag number of a GeneralName.
enum class SubjectAltNameType : uint32_t {
  OtherName = 0,
  Rfc822Name = 1,
  DnsName = 2,
  X400Address = 3,
  DirectoryName = 4,
  EdiPartyName = 5,
  Uri = 6,
  IpAddress = 7,
  RegisteredId = 8,
};

// One kind of subject alternative names; values sorted byte-wise, unique, none empty.
struct SubjectAltNames {
  SubjectAltNameType type = SubjectAltNameType::OtherName;
  std::vector<std::string> values;
};

struct CertificateInfo {
  std::array<uint8_t, 32> hash{};  // SHA-256 of the whole input, trailing bytes included
  std::string issuerCN;            // UTF-8; empty when absent
  std::string subjectO;
  std::string subjectCN;
  std::vector<SubjectAltNames> subjectAltNames;  // ascending type, one group per kind
};

}  // namespace ssl
}  // namespace phishing

#endif  // SOURCE_COMPONENT_SSL_CERTIFICATE_INFO_H_
