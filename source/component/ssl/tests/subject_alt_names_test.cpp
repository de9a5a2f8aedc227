/*
 * Checks how subject alternative names are turned into groups of text, each group holding one name
 * kind. Most tests build DER by hand, pass it through AppendSubjectAltNames or
 * ParseX509Certificate, and reduce the result with Simplify so that whole results compare in one
 * step. Failing inputs go through ReadFailure, which turns the thrown exception into a comparable
 * record. Further tests cover IPv6 text on its own, certificates made by OpenSSL, and several
 * extensions in one certificate.
 */
#include "source/component/ssl/detail/subject_alt_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/component/ssl/detail/x509_parser.h"
#include "source/component/ssl/tests/der_builder.h"
#include "tova/rtl/error_handling/check_exceptions.h"
#include "tova/rtl/error_handling/exception_result.h"
#include "tova/rtl/result_codes.h"

namespace ostrel {
namespace mardel {
namespace ssl {
namespace detail {
namespace {

#include "source/component/ssl/tests/data/alt_names/alt_names.inc"

using phishing::ssl::SubjectAltNames;
using testing::ExactBytes;
namespace der = testing::der;

using Groups = std::vector<std::pair<uint32_t, std::vector<std::string>>>;

// Keeps groups and values in the order they were produced, so an equality check on the result also
// tests ordering.
Groups Simplify(const std::vector<SubjectAltNames>& groups) {
  Groups out;
  for (const SubjectAltNames& group : groups) {
    out.emplace_back(static_cast<uint32_t>(group.type), group.values);
  }
  return out;
}

// The groups of one GeneralNames encoding.
Groups ReadGeneralNames(const std::string& generalNames) {
  // The buffer is declared before the iterator over it and so outlives it; the returned groups
  // hold their own strings.
  const ExactBytes bytes(generalNames);
  const SslAsn1Iterator iterator(bytes.begin(), bytes.end());
  std::vector<SubjectAltNames> groups;
  AppendSubjectAltNames(iterator, groups);
  return Simplify(groups);
}

Groups ReadCertificate(std::string_view certificate) {
  const ExactBytes bytes(certificate);
  // The parsed certificate is a temporary, so Simplify has to copy the names out before the
  // statement ends.
  return Simplify(ParseX509Certificate(bytes.begin(), bytes.end()).subjectAltNames);
}

// Takes the length from the array type, so zero octets inside the DER do not shorten the view.
template <size_t N>
std::string_view Fixture(const unsigned char (&bytes)[N]) {
  return std::string_view(reinterpret_cast<const char*>(bytes), N);
}

// A version 3 certificate with the given extensions.
std::string CertificateWith(std::initializer_list<std::string> extensions) {
  der::Certificate certificate;
  // Extensions sit in an explicit [3] wrapper around one SEQUENCE (0x30) that holds them all.
  certificate.trailing = der::Explicit(3, der::Tlv(0x30, der::Concat(extensions)));
  return certificate.Encode();
}

std::string San(std::initializer_list<std::string> names) {
  // nullopt leaves the critical flag out of the encoding; the critical case is built separately in
  // ExtensionsInCertificate.
  return der::Extension("2.5.29.17", std::nullopt, der::Sequence(names));
}

// The input is hex, two digits for each octet, so C0000201 makes a four-octet address. 0x87 is the
// context-specific tag [7] in primitive form.
std::string Ip(std::string_view hex) { return der::Tlv(0x87, der::Hex(hex)); }
std::string Dns(std::string_view text) { return der::Tlv(0x82, text); }

TEST(FormatIpv6AddressTest, Texts) {
  struct Case {
    const char* address;  // 32 hex digits
    const char* text;
  };
  const Case cases[] = {
      {"00000000000000000000000000000000", "::"},
      {"20010db8000000000000000000000001", "2001:db8::1"},
      // The first run of zero groups is compressed, not the longest.
      {"00010000000000020000000000000003", "1::2:0:0:0:3"},
      {"00010000000000000000000000000000", "1::"},
      {"00010000000200030004000500060007", "1:0:2:3:4:5:6:7"},
      {"00000001000000000000000000000000", "0:1::"},
      {"abcd0000ef0100000000000012340000", "abcd:0:ef01::1234:0"},
      // The embedded IPv4 forms.
      {"00000000000000000000ffff01020304", "::ffff:1.2.3.4"},
      {"0000000000000000ffff000001020304", "::ffff:0:1.2.3.4"},
      {"fe8000000000000000005efe01020304", "fe80::5efe:1.2.3.4"},
      {"00000000000000000000000001020304", "::1.2.3.4"},
      {"00000000000000000000000000010000", "::0.1.0.0"},
      {"000100000000000000005efec0000201", "1::5efe:192.0.2.1"},
      {"00000000000000000000ffff00000000", "::ffff:0.0.0.0"},
      // Below 0x10000 in the last 32 bits, the all-zero prefix stays hexadecimal.
      {"00000000000000000000000000000001", "::1"},
      {"0000000000000000000000000000ffff", "::ffff"},
      {"00000000000000000001ffff01020304", "::1:ffff:102:304"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const std::string bytes = der::Hex(c.address);
    // Must be fatal, because the copy below writes as many octets as the hex gave into an array of
    // 16.
    ASSERT_EQ(bytes.size(), 16u);
    std::array<uint8_t, 16> address;
    std::copy(bytes.begin(), bytes.end(), address.begin());
    EXPECT_EQ(FormatIpv6Address(address), c.text);
  }
}

TEST(SubjectAltNamesTest, TextOfEveryKind) {
  struct Case {
    const char* name;
    std::string generalName;
    // The expected type equals the tag number of the GeneralName: 0xA0 and 0x81 differ in the
    // constructed bit 0x20, but give 0 and 1.
    uint32_t type;
    const char* text;
  };
  // Kinds with no plain text form are written in hex. For otherName the [0] wrapper is dropped and
  // the inner element kept whole: 0c 01 61 is a UTF8String of length 1 holding "a". For
  // ediPartyName the inner [1] wrapper stays, hence a1 03 before 0c 01 65. In a directoryName an
  // attribute type without a short name appears as its dotted OID, and a type octet FF that is not
  // valid text becomes U+FFFD, EF BF BD in UTF-8.
  const Case cases[] = {
      {"otherName: type-id, then the whole inner encoding in hex",
       der::Tlv(0xA0, der::Oid("1.2.3.4") + der::Explicit(0, der::Utf8String("a"))), 0,
       "1.2.3.4:0c0161"},
      {"rfc822Name as it stands", der::Tlv(0x81, "User@Example.COM"), 1, "User@Example.COM"},
      {"dNSName without folding or IDNA", Dns("XN--Caf-Dma.Example."), 2, "XN--Caf-Dma.Example."},
      {"dNSName bytes are not checked", Dns("a\xFF"), 2, "a\xFF"},
      {"x400Address content in hex", der::Tlv(0xA3, der::PrintableString("US")), 3, "13025553"},
      {"directoryName in encoding order",
       der::Explicit(4, der::Name({{der::kCountryName, der::PrintableString("US")},
                                   {der::kOrganizationName, der::Utf8String("Example")},
                                   {der::kCommonName, der::Utf8String("host")}})),
       4, "/C=US/O=Example/CN=host"},
      {"directoryName: unknown type by OID, other short names",
       der::Explicit(4, der::Name({{"1.2.3.4", der::Utf8String("x")},
                                   {"0.9.2342.19200300.100.1.25", der::Tlv(0x16, "com")},
                                   {"1.2.840.113549.1.9.1", der::Tlv(0x16, "a@b")}})),
       4, "/1.2.3.4=x/DC=com/emailAddress=a@b"},
      {"directoryName: a type given as a string is written as valid UTF-8",
       der::Explicit(4, der::Sequence({der::Tlv(0x31, der::Sequence({der::PrintableString("\xFF"),
                                                                     der::Utf8String("x")}))})),
       4, "/\xEF\xBF\xBD=x"},
      {"directoryName: values not of universal class are left out",
       der::Explicit(4, der::Name({{der::kCommonName, der::Tlv(0x80, "hidden")},
                                   {der::kCountryName, der::BmpString(u"\u00e9")}})),
       4, "/C=\xC3\xA9"},
      {"ediPartyName content in hex", der::Tlv(0xA5, der::Explicit(1, der::Utf8String("e"))), 5,
       "a1030c0165"},
      {"uniformResourceIdentifier", der::Tlv(0x86, "https://example.com/%41"), 6,
       "https://example.com/%41"},
      {"iPAddress, four octets", Ip("C0000201"), 7, "192.0.2.1"},
      {"iPAddress, no leading zeros", Ip("0A000001"), 7, "10.0.0.1"},
      {"iPAddress, sixteen octets", Ip("20010db8000000000000000000000001"), 7, "2001:db8::1"},
      {"registeredID", der::Tlv(0x88, der::Hex("88 37")), 8, "2.999"},
      {"registeredID, constructed form read the same", der::Tlv(0xA8, der::OidContent("1.2.3.4")),
       8, "1.2.3.4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each name is alone in its SEQUENCE, so the result must be exactly one group with one text.
    const Groups groups = ReadGeneralNames(der::Sequence({c.generalName}));
    EXPECT_EQ(groups, (Groups{{c.type, {c.text}}}));
  }
}

TEST(SubjectAltNamesTest, GroupsAreOrderedSortedUniqueAndNotEmpty) {
  // Input order is mixed on purpose: a URI comes first, yet its group must follow the DNS names
  // because groups are ordered by type.
  const Groups groups = ReadGeneralNames(der::Sequence({
      der::Tlv(0x86, "https://b/"),
      Dns("b.example"),
      Dns("a.example"),
      Dns(""),
      Dns("a.example"),
      Dns("B.example"),
      Dns("\xC3\xA9.example"),
      Dns("z.example"),
      der::Tlv(0x81, ""),  // a kind with only an empty text has no group
      Ip("0A000001"),
      der::Tlv(0x86, "https://a/"),
      Ip("09000001"),
      Ip("0A000001"),
  }));
  EXPECT_EQ(groups, (Groups{
                        {2,
                         {"B.example", "a.example", "b.example", "z.example",
                          "\xC3\xA9.example"}},  // byte-wise: 0xC3 after 'z'
                        {6, {"https://a/", "https://b/"}},
                        {7, {"10.0.0.1", "9.0.0.1"}},
                    }));
}

TEST(SubjectAltNamesTest, EmptyGeneralNamesGiveNoGroup) {
  // A SEQUENCE without names is accepted and adds nothing, just like one whose only name is empty.
  EXPECT_TRUE(ReadGeneralNames(der::Sequence({})).empty());
  EXPECT_TRUE(ReadGeneralNames(der::Sequence({Dns("")})).empty());
}

struct Failure {
  bool checkResult = false;  // CheckResultFailedException rather than CheckFailedException
  std::u16string message;
  // Stays sOk for a plain check failure, which brings no result code, so the same comparison
  // serves both exception types.
  tova::result_code_t code = tova::sOk;
};

// Runs the reader for its exception and discards any groups. An exception of another type is not
// caught here and fails the calling test.
Failure ReadFailure(const std::string& generalNames) {
  try {
    ReadGeneralNames(generalNames);
  } catch (const tova::CheckFailedException& e) {
    EXPECT_STREQ(e.file(), "source/component/ssl/detail/x509_parser");
    return {false, std::u16string(e.description().view())};
  } catch (const tova::CheckResultFailedException& e) {
    EXPECT_STREQ(e.file(), "source/component/ssl/detail/x509_parser");
    return {true, std::u16string(e.description().view()), tova::GetExceptionResult(e)};
  }
  ADD_FAILURE() << "no failure";
  // The empty record also differs from the expected message, so a missing exception shows up in
  // the caller's checks too.
  return {};
}

TEST(SubjectAltNamesTest, FailuresCarryTheirTexts) {
  // Shared by three cases. 0x42 carries number 2 like a dNSName but has application class, so the
  // class must be tested as well as the number.
  constexpr char16_t kBadTag[] =
      u"Iterator type of GeneralName tag is not context-specific or is out of supported range";
  constexpr char16_t kBadLength[] = u"IpAddress data has incorrect length";
  // A positive marker cannot be mistaken for a real failure code in this table, since the check
  // that replaces equality demands a negative one.
  constexpr tova::result_code_t kAnyFailure = 1;  // whichever code the BER reader gives
  struct Case {
    const char* name;
    std::string generalNames;
    Failure failure;
  };
  const Case cases[] = {
      {"second GeneralName cut short",
       der::Tlv(0x30, der::Hex("82 01 61 82 05 61")),
       {true, u"Failed to retrieve iterator of type GeneralName. Requested for subjectAltName",
        kAnyFailure}},
      {"not a SEQUENCE",
       der::Set({Dns("a")}),
       {false, u"Iterator type of subjectAltName is not <SEQUENCE>"}},
      {"tag [9]", der::Sequence({Dns("a"), der::Tlv(0x89, "x")}), {false, kBadTag}},
      {"universal element", der::Sequence({der::Tlv(0x16, "a")}), {false, kBadTag}},
      {"application class [2]", der::Sequence({der::Tlv(0x42, "a")}), {false, kBadTag}},
      {"iPAddress of 8 octets (address and mask)",
       der::Sequence({Ip("0A000000FF000000")}),
       {false, kBadLength}},
      {"iPAddress of 32 octets", der::Sequence({Ip(std::string(64, '0'))}), {false, kBadLength}},
      {"empty iPAddress", der::Sequence({Ip("")}), {false, kBadLength}},
      {"otherName without value",
       der::Sequence({der::Tlv(0xA0, der::Oid("1.2.3.4"))}),
       {true, u"Failed to retrieve OtherName value iterator", tova::eNotFound}},
      {"otherName value tagged [1]",
       der::Sequence(
           {der::Tlv(0xA0, der::Oid("1.2.3.4") + der::Explicit(1, der::Utf8String("a")))}),
       {false,
        u"Iterator type of OtherName value tag is not context-specific or is out of supported "
        u"range"}},
      {"otherName type-id that is not text",
       der::Sequence({der::Tlv(0xA0, der::Integer(1) + der::Explicit(0, der::Utf8String("a")))}),
       {true, u"Failed to convert OtherName type-id to std::string", tova::eNotSupported}},
      {"empty otherName",
       der::Sequence({der::Tlv(0xA0, "")}),
       {true, u"Failed to create OtherName iterator", tova::eUnspecifiedError}},
      {"empty directoryName",
       der::Sequence({der::Tlv(0xA4, "")}),
       {true, u"Failed to create DirectoryName iterator", tova::eUnspecifiedError}},
      {"directoryName that is not a Name",
       der::Sequence({der::Explicit(4, der::Set({}))}),
       {false, u"Iterator type of Name is not <SEQUENCE>. Requested for DirectoryName"}},
      {"directoryName value that is not text",
       der::Sequence({der::Explicit(4, der::Name({{der::kCommonName, der::Integer(7)}}))}),
       {true, u"Failed to convert directoryName value to std::string", tova::eNotSupported}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Failure failure = ReadFailure(c.generalNames);
    EXPECT_EQ(failure.checkResult, c.failure.checkResult);
    EXPECT_EQ(failure.message, c.failure.message);
    // Here the message must still match exactly; just the code is loosened to any negative value.
    if (c.failure.code == kAnyFailure) {
      EXPECT_LT(failure.code, 0);
    } else {
      EXPECT_EQ(failure.code, c.failure.code);
    }
  }
}

TEST(SubjectAltNamesTest, OpensslCertificateWithEveryKind) {
  // Kinds 3 and 5 are missing from this fixture and come from the second one below.
  EXPECT_EQ(ReadCertificate(Fixture(k_all_kinds)), (Groups{
                                                       {0, {"1.2.3.4:0c0161"}},
                                                       {1, {"user@example.com"}},
                                                       {2, {"a.example", "b.example"}},
                                                       {4, {"/C=US/O=Example/CN=host"}},
                                                       {6, {"https://example.com/x"}},
                                                       {7, {"10.0.0.1", "2001:db8::1"}},
                                                       {8, {"1.2.3.4"}},
                                                   }));
  // The ediPartyName text is a [1] wrapper of 6 octets around a UTF8String of 4: 65 64 69 31
  // spells "edi1".
  EXPECT_EQ(ReadCertificate(Fixture(k_x400_edi)),
            (Groups{{3, {"13025553"}}, {5, {"a1060c0465646931"}}}));
}

TEST(SubjectAltNamesTest, ExtensionsInCertificate) {
  struct Case {
    const char* name;
    std::string certificate;
    Groups groups;
  };
  const Case cases[] = {
      {"a second extension is appended, not merged",
       CertificateWith({San({Dns("b.example"), Ip("0A000001")}),
                        der::Extension("2.5.29.19", true, der::Sequence({})),
                        San({Dns("a.example"), Dns("b.example")})}),
       {{2, {"b.example"}}, {7, {"10.0.0.1"}}, {2, {"a.example", "b.example"}}}},
      {"critical flag",
       CertificateWith({der::Extension("2.5.29.17", true, der::Sequence({Dns("c.example")}))}),
       {{2, {"c.example"}}}},
      {"only empty names", CertificateWith({San({Dns("")})}), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadCertificate(c.certificate), c.groups);
  }
}

}  // namespace
}  // namespace detail
}  // namespace ssl
}  // namespace mardel
}  // namespace ostrel
