/*
 * Turns the names of a subjectAltName extension into text. The SEQUENCE is walked child by child,
 * each child's context tag selects how its content is read, and the texts are gathered in a local
 * ordered map before they are appended to the caller's groups. A directoryName goes back through
 * the X.509 reader's ParseName with a handler that builds one string. Every unexpected type,
 * length or failed conversion ends the call with an exception, so the caller's groups do not
 * change when a name is malformed.
 */
#include "source/component/ssl/detail/subject_alt_names.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <utility>

#include "source/component/ssl/detail/asn1_value_text.h"
#include "source/component/ssl/detail/x509_oids.h"
#include "source/component/ssl/detail/x509_parser.h"
#include "tova/rtl/error_handling/check_exceptions.h"
#include "tova/rtl/result_codes.h"

namespace ostrel {
namespace mardel {
namespace ssl {
namespace detail {
namespace {

using phishing::ssl::SubjectAltNameType;
using IteratorHolder = std::unique_ptr<ISslAsn1Iterator>;

// The reader's failures all name the reader's source file.
constexpr char kSourceFile[] = "source/component/ssl/detail/x509_parser";

constexpr std::u16string_view kSubjectAltNameContext = u"Requested for subjectAltName";
constexpr std::u16string_view kDirectoryNameContext = u"Requested for DirectoryName";

void Check(bool condition, int32_t line, std::u16string_view text) {
  if (condition) return;
  throw tova::CheckFailedException({kSourceFile, line}, tova::string16_t(text));
}

void CheckResult(result_code_t result, int32_t line, std::u16string_view text) {
  if (TOVA_SUCCEEDED(result)) return;
  throw tova::CheckResultFailedException({kSourceFile, line}, result, tova::string16_t(text));
}

void AppendHexGroup(uint16_t group, std::string& out) {
  static constexpr char kDigits[] = "0123456789abcdef";
  bool started = false;
  for (int shift = 12; shift >= 0; shift -= 4) {
    const unsigned digit = (group >> shift) & 0xF;
    // Leading zeros are dropped, but the last digit is kept, so 0x0db8 gives "db8" and 0 gives
    // "0".
    if (digit == 0 && !started && shift != 0) continue;
    started = true;
    out.push_back(kDigits[digit]);
  }
}

// Dotted decimal of four octets.
std::string FormatIpv4Address(const uint8_t* octets) {
  std::string out;
  for (int i = 0; i < 4; ++i) {
    if (i != 0) out.push_back('.');
    out += std::to_string(octets[i]);
  }
  return out;
}

// Gives the type-id text, a colon and the hex of the value's content. The order of steps matters:
// one iterator reads the type-id first and is then moved on to the value.
std::string OtherNameText(const ISslAsn1Iterator& otherName) {
  IteratorHolder field;
  CheckResult(otherName.GetEncapsulated(field), __LINE__, u"Failed to create OtherName iterator");
  std::string text;
  CheckResult(ConvertToString(*field, text), __LINE__,
              u"Failed to convert OtherName type-id to std::string");
  text.push_back(':');
  CheckResult(field->Next(), __LINE__, u"Failed to retrieve OtherName value iterator");
  // The value must carry context tag [0]; another tag here means the structure is not an
  // OtherName.
  Check(IsContextTagZero(*field), __LINE__,
        u"Iterator type of OtherName value tag is not context-specific or is out of supported "
        u"range");
  // The tag is explicit: the hex covers the whole encoding of the inner value.
  std::string value;
  CheckResult(ContentToHex(*field, value), __LINE__,
              u"Failed to convert OtherName value to hex std::string");
  text += value;
  return text;
}

std::string IpAddressText(const ISslAsn1Iterator& ipAddress) {
  asn1::ByteSpan octets;
  CheckResult(ipAddress.GetContent(octets), __LINE__, u"Failed to retrieve IpAddress data");
  if (octets.size() == 4) return FormatIpv4Address(octets.begin);
  // Address-and-mask forms (8 or 32 octets) are not addresses.
  Check(octets.size() == 16, __LINE__, u"IpAddress data has incorrect length");
  // The length check above is what makes the content fill this array exactly.
  std::array<uint8_t, 16> address;
  std::copy(octets.begin, octets.end, address.begin());
  return FormatIpv6Address(address);
}

std::string RegisteredIdText(const ISslAsn1Iterator& registeredId) {
  tova::types::variant_t oid;
  CheckResult(registeredId.GetOid(oid), __LINE__, u"Failed to retrieve RegisteredID OID");
  std::string text;
  CheckResult(VariantToUtf8(oid, text), __LINE__, u"Failed to convert RegisteredID to std::string");
  return text;
}

// Several kinds share this helper and therefore report the same source line, so only `failure`
// tells which name was being read.
std::string ContentText(const ISslAsn1Iterator& name, std::u16string_view failure) {
  std::string text;
  CheckResult(ContentToString(name, text), __LINE__, failure);
  return text;
}

std::string ContentHex(const ISslAsn1Iterator& name, std::u16string_view failure) {
  std::string text;
  CheckResult(ContentToHex(name, text), __LINE__, failure);
  return text;
}

}  // namespace

void AppendSubjectAltNames(const ISslAsn1Iterator& generalNames,
                           std::vector<phishing::ssl::SubjectAltNames>& groups) {
  Check(IsSequence(generalNames), __LINE__, u"Iterator type of subjectAltName is not <SEQUENCE>");
  // The map's key order gives the ascending kinds, and the set sorts the texts of a kind and drops
  // repeats.
  std::map<SubjectAltNameType, std::set<std::string>> names;
  ForEachChild(generalNames, u"GeneralName", kSubjectAltNameContext,
               [&names](std::u16string_view, const ISslAsn1Iterator& child) {
                 GeneralName name = ParseGeneralName(child);
                 // Skipping empty texts here also keeps a kind with nothing but empty names from
                 // producing a group.
                 if (!name.text.empty()) names[name.type].insert(std::move(name.text));
               });
  groups.reserve(groups.size() + names.size());
  // Groups are added without looking for an existing one of the same kind, so a second call for
  // the same kind appends a second group.
  for (auto& [type, texts] : names) {
    phishing::ssl::SubjectAltNames group;
    group.type = type;
    group.values.assign(std::make_move_iterator(texts.begin()),
                        std::make_move_iterator(texts.end()));
    groups.push_back(std::move(group));
  }
}

GeneralName ParseGeneralName(const ISslAsn1Iterator& generalName) {
  Check(IsContextTagInRange(generalName, 0, 8), __LINE__,
        u"Iterator type of GeneralName tag is not context-specific or is out of supported range");
  GeneralName name;
  // The tag number becomes the enum value directly, so the range check must come first and the
  // enumerators must keep the numbers of the GeneralName tags.
  name.type = static_cast<SubjectAltNameType>(generalName.GetTag());
  switch (name.type) {
    case SubjectAltNameType::OtherName:
      name.text = OtherNameText(generalName);
      break;
    case SubjectAltNameType::Rfc822Name:
      name.text = ContentText(generalName, u"Failed to convert Rfc822Name to std::string");
      break;
    case SubjectAltNameType::DnsName:
      name.text = ContentText(generalName, u"Failed to convert DNS to std::string");
      break;
    case SubjectAltNameType::X400Address:
      name.text =
          ContentHex(generalName, u"Failed to convert X400Address data value to hex std::string");
      break;
    case SubjectAltNameType::DirectoryName:
      name.text = ParseDirectoryName(generalName);
      break;
    case SubjectAltNameType::EdiPartyName:
      name.text =
          ContentHex(generalName, u"Failed to convert EdiPartyName data value to hex std::string");
      break;
    case SubjectAltNameType::Uri:
      name.text = ContentText(generalName, u"Failed to convert URI to std::string");
      break;
    case SubjectAltNameType::IpAddress:
      name.text = IpAddressText(generalName);
      break;
    case SubjectAltNameType::RegisteredId:
      name.text = RegisteredIdText(generalName);
      break;
  }
  return name;
}

std::string ParseDirectoryName(const ISslAsn1Iterator& directoryName) {
  IteratorHolder name;
  CheckResult(directoryName.GetEncapsulated(name), __LINE__,
              u"Failed to create DirectoryName iterator");
  std::string text;
  // The handler runs once per attribute, so attributes that share one RelativeDistinguishedName
  // are written like separate ones. A name with country US and common name example gives
  // "/C=US/CN=example".
  ParseName(*name, kDirectoryNameContext,
            [&text](const tova::string8_t& type, const ISslAsn1Iterator& value) {
              if (value.GetTagClass() != Asn1TagClass::Universal) return;
              std::string valueText;
              CheckResult(ConvertToString(value, valueText), __LINE__,
                          u"Failed to convert directoryName value to std::string");
              const std::string_view shortName = GetAttributeShortName(type.view());
              text.push_back('/');
              // An unknown type is written as it was read; it may be any 8-bit string.
              if (shortName.empty()) {
                AppendSanitizedUtf8(type.view(), text);
              } else {
                text.append(shortName);
              }
              text.push_back('=');
              text += valueText;
            });
  return text;
}

// Works in three stages: decide whether the last 32 bits are shown as IPv4, find the zero run
// among the groups left in hexadecimal, then write the groups with that run replaced.
std::string FormatIpv6Address(const std::array<uint8_t, 16>& address) {
  uint16_t groups[8];
  for (int i = 0; i < 8; ++i) {
    // Octets are in network order, the high one first: 0x20, 0x01 give the group 0x2001.
    groups[i] = static_cast<uint16_t>(address[2 * i] << 8 | address[2 * i + 1]);
  }
  const auto zeroUpTo = [&groups](int count) {
    for (int i = 0; i < count; ++i) {
      if (groups[i] != 0) return false;
    }
    return true;
  };
  if (zeroUpTo(8)) return "::";

  const uint32_t last32 = static_cast<uint32_t>(groups[6]) << 16 | groups[7];
  const bool embedsIpv4 =
      (zeroUpTo(6) && last32 >= 0x10000) || (zeroUpTo(5) && groups[5] == 0xffff) ||
      (zeroUpTo(4) && groups[4] == 0xffff && groups[5] == 0) || groups[5] == 0x5efe;
  // With an embedded IPv4 address, groups 6 and 7 are left out of both loops below, so their zeros
  // can never be swallowed by "::".
  const int hexGroups = embedsIpv4 ? 6 : 8;

  // The first run of two or more zero groups; [runBegin, runEnd) is empty when there is none.
  int runBegin = hexGroups;
  int runEnd = hexGroups;
  for (int i = 0; i < hexGroups; ++i) {
    if (groups[i] != 0) continue;
    int end = i;
    while (end < hexGroups && groups[end] == 0) ++end;
    // A single zero group is written as "0". The search stops at the first long enough run, not
    // the longest: 1:0:0:2:0:0:0:3 becomes "1::2:0:0:0:3".
    if (end - i >= 2) {
      runBegin = i;
      runEnd = end;
      break;
    }
    // The group at `end` is non-zero or past the limit, so the loop's own increment may step over
    // it.
    i = end;
  }

  std::string out;
  for (int i = 0; i < hexGroups;) {
    // Without a run, runBegin equals hexGroups, which i never reaches inside the loop.
    if (i == runBegin) {
      out += "::";
      i = runEnd;
      continue;
    }
    // No separator at the start or straight after "::", which already ends in a colon.
    if (!out.empty() && out.back() != ':') out.push_back(':');
    AppendHexGroup(groups[i], out);
    ++i;
  }
  if (embedsIpv4) {
    if (out.back() != ':') out.push_back(':');
    out += FormatIpv4Address(address.data() + 12);
  }
  return out;
}

}  // namespace detail
}  // namespace ssl
}  // namespace mardel
}  // namespace ostrel
