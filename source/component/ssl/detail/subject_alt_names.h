// The subjectAltName extension of the X.509 reader: every GeneralName as the text of its kind,
// grouped by kind, sorted and without duplicates. Failures are thrown as the reader's other
// failures are (tova::CheckFailedException or tova::CheckResultFailedException with a fixed
// message; see x509_parser.h). All state is local to one call; any thread.
#ifndef SOURCE_COMPONENT_SSL_DETAIL_SUBJECT_ALT_NAMES_H_
#define SOURCE_COMPONENT_SSL_DETAIL_SUBJECT_ALT_NAMES_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "source/component/ssl/certificate_info.h"
#include "source/component/ssl/detail/asn1_iterator.h"

namespace ostrel {
namespace mardel {
namespace ssl {
namespace detail {

// One GeneralName: its kind (the context tag number) and its text, possibly empty.
struct GeneralName {
  phishing::ssl::SubjectAltNameType type = phishing::ssl::SubjectAltNameType::OtherName;
  std::string text;
};

// Reads the GeneralNames SEQUENCE (the encapsulated extnValue) and appends one group per kind
// that has a non-empty text, in ascending kind. Groups already in `groups` stay as they are.
void AppendSubjectAltNames(const ISslAsn1Iterator& generalNames,
                           std::vector<phishing::ssl::SubjectAltNames>& groups);

// The kind and text of the GeneralName the iterator stands on (tags [0] to [8]).
GeneralName ParseGeneralName(const ISslAsn1Iterator& generalName);

// "/" short name (or dotted type) "=" value for each attribute of a directoryName's Name, in
// encoding order; attributes whose value is not of universal class are left out.
std::string ParseDirectoryName(const ISslAsn1Iterator& directoryName);

// The text of an IPv6 address: groups in lower-case hexadecimal, the first run (from the left)
// of two or more zero groups written "::", and the last 32 bits in dotted decimal for the
// mapped, compatible and ISATAP forms ("::ffff:1.2.3.4", "::1.2.3.4", "fe80::5efe:1.2.3.4").
std::string FormatIpv6Address(const std::array<uint8_t, 16>& address);

}  // namespace detail
}  // namespace ssl
}  // namespace mardel
}  // namespace ostrel

#endif  // SOURCE_COMPONENT_SSL_DETAIL_SUBJECT_ALT_NAMES_H_
