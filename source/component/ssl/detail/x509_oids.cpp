/*
 * Maps the dotted text of an attribute type to the short name used in directoryName texts. The
 * lookup is by exact text in a table built once and shared by all callers; an unknown type yields
 * an empty view, which ParseDirectoryName takes as the sign to write the dotted type itself.
 */
#include "source/component/ssl/detail/x509_oids.h"

#include <unordered_map>

namespace ostrel {
namespace mardel {
namespace ssl {
namespace detail {
namespace {

using ShortNames = std::unordered_map<std::string_view, std::string_view>;

// The views point into the constants, which live until unload.
const ShortNames& AttributeShortNames() {
  // A function-local static is initialised once even when several threads arrive together, and is
  // not modified afterwards.
  static const ShortNames table = {
      {kOidCommonName, "CN"},
      {kOidLocalityName, "L"},
      {kOidStateOrProvinceName, "ST"},
      {kOidOrganizationName, "O"},
      {kOidOrganizationalUnitName, "OU"},
      {kOidCountryName, "C"},
      {kOidStreetAddress, "street"},
      {kOidTitle, "title"},
      {kOidGivenName, "GN"},
      {kOidInitials, "initials"},
      {kOidGenerationQualifier, "generationQualifier"},
      {kOidSurname, "SN"},
      {kOidSerialNumber, "serialNumber"},
      {kOidPseudonym, "pseudonym"},
      {kOidPostalAddress, "postalAddress"},
      {kOidPostalCode, "postalCode"},
      {kOidEmailAddress, "emailAddress"},
      {kOidDomainComponent, "DC"},
  };
  return table;
}

}  // namespace

std::string_view GetAttributeShortName(std::string_view oid) {
  const ShortNames& table = AttributeShortNames();
  const auto found = table.find(oid);
  // The short names are string literals, so the returned view stays valid after the call.
  return found == table.end() ? std::string_view() : found->second;
}

}  // namespace detail
}  // namespace ssl
}  // namespace mardel
}  // namespace ostrel
