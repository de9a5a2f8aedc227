// Object identifiers the X.509 reader compares attribute and extension types with, as dotted
// narrow texts, and the short names of the attribute types in directoryName texts. The
// constants are built when the module loads (once, however many files include this header) and
// are read-only afterwards; the short-name table is built on first use. Any thread.
#ifndef SOURCE_COMPONENT_SSL_DETAIL_X509_OIDS_H_
#define SOURCE_COMPONENT_SSL_DETAIL_X509_OIDS_H_

#include <string_view>

#include "tova/rtl/basic_string.h"

namespace ostrel {
namespace mardel {
namespace ssl {
namespace detail {

inline const tova::string8_t kOidCommonName("2.5.4.3");
inline const tova::string8_t kOidLocalityName("2.5.4.7");
inline const tova::string8_t kOidStateOrProvinceName("2.5.4.8");
inline const tova::string8_t kOidOrganizationName("2.5.4.10");
inline const tova::string8_t kOidOrganizationalUnitName("2.5.4.11");
inline const tova::string8_t kOidCountryName("2.5.4.6");
inline const tova::string8_t kOidStreetAddress("2.5.4.9");
inline const tova::string8_t kOidTitle("2.5.4.12");
inline const tova::string8_t kOidGivenName("2.5.4.42");
inline const tova::string8_t kOidInitials("2.5.4.43");
inline const tova::string8_t kOidGenerationQualifier("2.5.4.44");
inline const tova::string8_t kOidSurname("2.5.4.4");
inline const tova::string8_t kOidSerialNumber("2.5.4.5");
inline const tova::string8_t kOidPseudonym("2.5.4.65");
inline const tova::string8_t kOidPostalAddress("2.5.4.16");
inline const tova::string8_t kOidPostalCode("2.5.4.17");
inline const tova::string8_t kOidEmailAddress("1.2.840.113549.1.9.1");
inline const tova::string8_t kOidDomainComponent("0.9.2342.19200300.100.1.25");
inline const tova::string8_t kOidSubjectAltName("2.5.29.17");

// The short name of an attribute type ("CN" for "2.5.4.3"); empty for a type not in the table.
std::string_view GetAttributeShortName(std::string_view oid);

}  // namespace detail
}  // namespace ssl
}  // namespace mardel
}  // namespace ostrel

#endif  // SOURCE_COMPONENT_SSL_DETAIL_X509_OIDS_H_
