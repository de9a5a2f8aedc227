// The X.509 reader: walks the DER bytes of one certificate (versions 1 to 3) through ASN.1
// iterators and fills a phishing::ssl::CertificateInfo with the digest of the input, the
// issuer's commonName, the subject's commonName and organizationName and the subject
// alternative names. It verifies nothing (no signature, chain, validity or key usage) and
// checks the structure only on the road to those fields. Every surprise is thrown as
// tova::CheckFailedException (a condition on the data) or tova::CheckResultFailedException (an
// iterator operation or conversion failed; carries its code), with a fixed UTF-16 message;
// std::bad_alloc and the date-time error of a time value pass through. All state is local to
// one call, so any number of threads may read different certificates at once.
#ifndef SOURCE_COMPONENT_SSL_DETAIL_X509_PARSER_H_
#define SOURCE_COMPONENT_SSL_DETAIL_X509_PARSER_H_

#include <cstdint>
#include <functional>
#include <string_view>

#include "source/component/ssl/certificate_info.h"
#include "source/component/ssl/detail/asn1_iterator.h"
#include "tova/rtl/basic_string.h"

namespace ostrel {
namespace mardel {
namespace ssl {
namespace detail {

// Receives the attribute type (dotted text) and an iterator on the attribute value.
using AttributeHandler =
    std::function<void(const tova::string8_t& type, const ISslAsn1Iterator& value)>;
// Receives the walk's context text and an iterator on one child element.
using ChildHandler =
    std::function<void(std::u16string_view context, const ISslAsn1Iterator& child)>;

// Reads the certificate in [begin, end); the hash covers the whole range.
phishing::ssl::CertificateInfo ParseX509Certificate(const uint8_t* begin, const uint8_t* end);

// One walk over a certificate, run by the constructor; used once and dropped.
class X509Parser {
 public:
  explicit X509Parser(const ISslAsn1Iterator& root);

  const phishing::ssl::CertificateInfo& info() const { return m_info; }

 private:
  void ParseCertificate(const ISslAsn1Iterator& certificate);
  void ParseTbsCertificate(const ISslAsn1Iterator& tbsCertificate);
  // The version number (2 or 3) that the [0] element holds.
  int64_t ParseVersion(const ISslAsn1Iterator& version);
  void ParseIssuer(const ISslAsn1Iterator& issuer);
  void ParseSubject(const ISslAsn1Iterator& subject);
  // Walks the fields after `cursor` (on subjectPublicKeyInfo) to the end of the TBSCertificate.
  void ParseTrailingOptional(ISslAsn1Iterator& cursor);
  void ParseCertificateExtensions(const ISslAsn1Iterator& extensions);
  void ParseCertificateExtension(const ISslAsn1Iterator& extension);
  // The encapsulated extnValue of a subjectAltName extension.
  void ParseSubjectAltName(const ISslAsn1Iterator& generalNames);

  phishing::ssl::CertificateInfo m_info;
};

// Calls `handler` for every AttributeTypeAndValue of the Name, in encoding order. `context`
// ends every failure message ("Requested for Issuer").
void ParseName(const ISslAsn1Iterator& name, std::u16string_view context,
               const AttributeHandler& handler);
void ParseRelativeDistinguishedName(const ISslAsn1Iterator& rdn, std::u16string_view context,
                                    const AttributeHandler& handler);
void ParseAttributeTypeAndValue(const ISslAsn1Iterator& attribute, std::u16string_view context,
                                const AttributeHandler& handler);

// Calls `handler` for each element inside `parent`; none for empty content. A failed step
// throws "Failed to retrieve iterator of type " + elementName + ". " + context.
void ForEachChild(const ISslAsn1Iterator& parent, std::u16string_view elementName,
                  std::u16string_view context, const ChildHandler& handler);

// Tests on the element an iterator stands on (false when it is not valid).
bool IsContextTagInRange(const ISslAsn1Iterator& iterator, uint32_t low, uint32_t high);
bool IsContextTag(const ISslAsn1Iterator& iterator, uint32_t tag);
bool IsContextTagZero(const ISslAsn1Iterator& iterator);
bool IsSequence(const ISslAsn1Iterator& iterator);
bool IsSet(const ISslAsn1Iterator& iterator);
// Next, with the end of the level reported as tova::sFalse instead of tova::eNotFound.
result_code_t StepNext(ISslAsn1Iterator& iterator);

}  // namespace detail
}  // namespace ssl
}  // namespace mardel
}  // namespace ostrel

#endif  // SOURCE_COMPONENT_SSL_DETAIL_X509_PARSER_H_
