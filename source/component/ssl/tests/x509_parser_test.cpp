/*
 * Checks ParseX509Certificate on stored certificates and on ones assembled field by field with the
 * der builders, and ParseName by itself. Good inputs are compared by issuer and subject names, the
 * stored ones also by hash. Bad inputs go through ParseFailure, which turns the thrown exception
 * into a plain Failure, so that a table row can state the kind, text and code it expects. With,
 * WithTbs and WithExtensions swap one part of a default certificate, which lets a row reach the
 * check it is named after.
 */
#include "source/component/ssl/detail/x509_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sha256.h"
#include "source/component/ssl/tests/der_builder.h"
#include "tova/rtl/error_handling/check_exceptions.h"
#include "tova/rtl/error_handling/exception_result.h"
#include "tova/rtl/result_codes.h"

namespace ostrel {
namespace mardel {
namespace ssl {
namespace detail {
namespace {

#include "source/component/ssl/tests/data/certificates.inc"

using phishing::ssl::CertificateInfo;
using testing::ExactBytes;
namespace der = testing::der;

CertificateInfo Parse(std::string_view bytes) {
  // A named local, so that the bytes behind begin and end stay alive until the parser has
  // returned.
  const ExactBytes exact(bytes);
  return ParseX509Certificate(exact.begin(), exact.end());
}

// The length comes from the array type, so zero bytes inside the DER do not cut the view short.
// The view does not own the bytes.
template <size_t N>
std::string_view Fixture(const unsigned char (&bytes)[N]) {
  return std::string_view(reinterpret_cast<const char*>(bytes), N);
}

// What a failed parse threw.
struct Failure {
  // kCheck and kCheckResult stand for the two exception types that ParseFailure tells apart, and
  // kNone for a parse that threw nothing.
  enum Kind { kNone, kCheck, kCheckResult, kOther } kind = kNone;
  std::string message;  // the UTF-16 description, all ASCII here
  // Carries information for kCheckResult only; with the other kinds it stays sOk.
  result_code_t code = tova::sOk;
  std::string file;
};

// Works on single UTF-16 units without joining surrogates, so a pair would give two question
// marks. Text outside ASCII therefore shows up as a mismatch in the comparison.
std::string Narrow(const tova::string16_t& text) {
  std::string out;
  for (char16_t unit : text) out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
  return out;
}

Failure ParseFailure(std::string_view bytes) {
  // Returned unchanged when the parse succeeds, so a row that expects a failure then reports kNone
  // as the wrong kind.
  Failure failure;
  try {
    Parse(bytes);
  } catch (const tova::CheckFailedException& e) {
    failure = {Failure::kCheck, Narrow(e.description()), tova::sOk, e.file()};
  } catch (const tova::CheckResultFailedException& e) {
    failure = {Failure::kCheckResult, Narrow(e.description()), tova::GetExceptionResult(e),
               e.file()};
  } catch (...) {
    // Message and file stay empty here, so an exception of a foreign type fails the kind, message
    // and file comparisons of a row.
    failure.kind = Failure::kOther;
  }
  return failure;
}

TEST(X509ParserTest, ReadsNamesAndHashOfOpensslCertificates) {
  struct Case {
    const char* name;
    std::string_view der;
    const char* issuerCN;
    const char* subjectO;
    const char* subjectCN;
  };
  const Case cases[] = {
      {"ca_v3", Fixture(k_ca_v3), "Example Test Root CA", "Example Trust", "Example Test Root CA"},
      {"leaf_v3", Fixture(k_leaf_v3), "Example Test Root CA", "Example Org", "www.example.test"},
      {"leaf_v3_trailing", Fixture(k_leaf_v3_trailing), "Example Test Root CA", "Example Org",
       "www.example.test"},
      {"v1", Fixture(k_v1), "v1.example.test", "Version One Org", "v1.example.test"},
      // BMPString commonName, read as UTF-16 and given as UTF-8.
      {"bmp_names", Fixture(k_bmp_names),
       "\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82 \xD1\x81\xD0\xB5\xD1\x80\xD1\x82\xD0\xB8\xD1\x84\xD0\xB8"
       "\xD0\xBA\xD0\xB0\xD1\x82",
       "BMP Org",
       "\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82 \xD1\x81\xD0\xB5\xD1\x80\xD1\x82\xD0\xB8\xD1\x84\xD0\xB8"
       "\xD0\xBA\xD0\xB0\xD1\x82"},
      // TeletexString "Caf" 0xE9: U+FFFD for the last byte.
      {"teletex_name", Fixture(k_teletex_name), "Caf\xEF\xBF\xBD", "", "Caf\xEF\xBF\xBD"},
      // Two commonNames, A then B: the last one read wins.
      {"two_common_names", Fixture(k_two_common_names), "B", "", "B"},
  };
  for (const Case& c : cases) {
    // The rows share the same EXPECT lines, so the trace is what names the failing certificate.
    SCOPED_TRACE(c.name);
    const CertificateInfo info = Parse(c.der);
    EXPECT_EQ(info.issuerCN, c.issuerCN);
    EXPECT_EQ(info.subjectO, c.subjectO);
    EXPECT_EQ(info.subjectCN, c.subjectCN);
    // The expected hash covers the whole input, including bytes after the end of the outer
    // SEQUENCE.
    EXPECT_EQ(info.hash, Sha256::Digest(c.der.data(), c.der.size()));
  }
  // The trailing bytes change only the hash.
  EXPECT_NE(Parse(Fixture(k_leaf_v3)).hash, Parse(Fixture(k_leaf_v3_trailing)).hash);
}

// Covers how attributes are picked and decoded. When a type occurs more than once, the last one in
// encoding order is kept, whether the values sit in separate RDNs (A then B gives B) or in one
// multi-valued RDN (O1 then O2 gives O2). A missing attribute and an empty value both come out as
// an empty string.
TEST(X509ParserTest, NamesOfBuiltCertificates) {
  struct Case {
    const char* name;
    std::string issuer;
    std::string subject;
    const char* issuerCN;
    const char* subjectO;
    const char* subjectCN;
  };
  // In the last row, units D83D DE00 join to U+1F600, which is F0 9F 98 80 in UTF-8, while the
  // lone D800 becomes U+FFFD and the x after it survives. The TeletexString holds the bytes E9 74
  // E9 21. E9 is the lead byte of a three-byte UTF-8 sequence, and a single U+FFFD is expected for
  // the first three bytes, followed by the exclamation mark.
  const Case cases[] = {
      {"other attributes are ignored",
       der::Name({{der::kCountryName, der::PrintableString("US")},
                  {"2.5.4.11", der::PrintableString("Unit")},
                  {der::kCommonName, der::Utf8String("Issuer")}}),
       der::Name({{der::kCountryName, der::PrintableString("US")}}), "Issuer", "", ""},
      {"last commonName in encoding order wins",
       der::Name(
           {{der::kCommonName, der::Utf8String("A")}, {der::kCommonName, der::Utf8String("B")}}),
       // Both organizationNames in one multi-valued RDN.
       der::Sequence({der::Set({der::Attribute(der::kOrganizationName, der::Utf8String("O1")),
                                der::Attribute(der::kOrganizationName, der::Utf8String("O2")),
                                der::Attribute(der::kCommonName, der::Utf8String("C"))})}),
       "B", "O2", "C"},
      {"empty Name and empty RDN give empty names", der::Sequence({der::Set({})}),
       der::Sequence({}), "", "", ""},
      {"an empty value equals an absent one", der::Name({{der::kCommonName, der::Utf8String("")}}),
       der::Name({{der::kOrganizationName, der::PrintableString("")}}), "", "", ""},
      {"surrogate pair and a lone surrogate in a BMPString",
       der::Name(
           {{der::kCommonName, der::BmpString(std::u16string{0xD83D, 0xDE00, 0xD800, u'x'})}}),
       der::Name({{der::kCommonName, der::TeletexString("\xE9t\xE9!")}}),
       "\xF0\x9F\x98\x80\xEF\xBF\xBDx", "", "\xEF\xBF\xBD!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each row, so that a name replaced in one row cannot carry over into the next.
    der::Certificate certificate;
    certificate.issuer = c.issuer;
    certificate.subject = c.subject;
    const CertificateInfo info = Parse(certificate.Encode());
    EXPECT_EQ(info.issuerCN, c.issuerCN);
    EXPECT_EQ(info.subjectO, c.subjectO);
    EXPECT_EQ(info.subjectCN, c.subjectCN);
    EXPECT_TRUE(info.subjectAltNames.empty());
  }
}

// The encoded version number is one less than the version it means: INTEGER 2 is version 3,
// INTEGER 1 is version 2, and version 1 has no version field at all. The trailing bytes land
// behind the fields up to the public key. In version 3 they must be well-formed optional fields,
// while in the lower versions they are ignored.
TEST(X509ParserTest, FieldsAfterTheSubjectAreReadOnlyInVersion3) {
  // Tag 0x82 is context-specific [2], the dNSName choice of a GeneralName.
  const std::string san =
      der::Extension("2.5.29.17", true, der::Sequence({der::Tlv(0x82, "a.example")}));
  const std::string basicConstraints =
      der::Extension("2.5.29.19", true, der::Sequence({der::Boolean(false)}));
  struct Case {
    const char* name;
    std::string version;
    std::string trailing;
  };
  // Tags 0x81 and 0x82 are the two unique ids, [1] and [2]. Their contents start with a zero byte,
  // hence the explicit string length of 2. Passing nullopt leaves the critical flag out of the
  // extension, so its value directly follows the extnID. Tag 0x85 is [5], which lies outside the
  // range accepted in version 3.
  const Case cases[] = {
      {"v3 without trailing fields", der::Explicit(0, der::Integer(2)), ""},
      {"v3 with unique ids and extensions", der::Explicit(0, der::Integer(2)),
       der::Tlv(0x81, std::string("\x00\x01", 2)) + der::Tlv(0x82, std::string("\x00\x02", 2)) +
           der::Explicit(3, der::Sequence({basicConstraints, san}))},
      {"v3 with a subjectAltName without critical flag", der::Explicit(0, der::Integer(2)),
       der::Explicit(
           3, der::Sequence({der::Extension("2.5.29.17", std::nullopt, der::Sequence({}))}))},
      {"v3 with an empty extension list", der::Explicit(0, der::Integer(2)),
       der::Explicit(3, der::Sequence({}))},
      // Not read beyond the subject, so fields that would fail in v3 pass.
      {"v2", der::Explicit(0, der::Integer(1)), der::Tlv(0x85, "x") + der::Integer(1)},
      {"v1", "", der::Tlv(0x85, "x")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    der::Certificate certificate;
    certificate.version = c.version;
    certificate.trailing = c.trailing;
    const CertificateInfo info = Parse(certificate.Encode());
    // The names are those of the default certificate, and must be read the same way whatever
    // follows the subject.
    EXPECT_EQ(info.issuerCN, "Test Issuer");
    EXPECT_EQ(info.subjectO, "Test Org");
    EXPECT_EQ(info.subjectCN, "subject.example");
  }
}

// Builds a certificate from the defaults with one field replaced.
std::string With(std::string der::Certificate::*field, std::string value) {
  der::Certificate certificate;
  certificate.*field = std::move(value);
  return certificate.Encode();
}

// Takes the whole content of the TBSCertificate, so that a row can stop after a chosen field. The
// lengths around it are computed from the content given, which means a short body is still a
// well-formed SEQUENCE and the failure comes from the missing field.
std::string WithTbs(std::string tbsContent) {
  der::Certificate certificate;
  return der::Sequence({der::Tlv(0x30, tbsContent), certificate.signature});
}

// The content is placed directly inside the explicit [3] tag, so the caller supplies the SEQUENCE
// of extensions itself. An empty string gives an empty [3], which is a different failure from an
// empty SEQUENCE of extensions, as that one parses.
std::string WithExtensions(const std::string& extensionsContent) {
  return With(&der::Certificate::trailing, der::Explicit(3, extensionsContent));
}

// Pins the exact text of each failure, and the result code where there is one. A wrong element
// type or a version outside the accepted range is a plain check failure. An element that can't be
// reached or converted is a failure with a code: eNotFound when the next element is absent,
// eInvalidSize when a later element claims more bytes than are left, eUnspecifiedError when an
// iterator is to be created over empty content.
TEST(X509ParserTest, FailuresCarryTheirTexts) {
  // Structural failures inside a Name end with the name being read, as the same code serves issuer
  // and subject. Failed conversions of the text itself carry no such suffix and give the field
  // instead, such as issuerCN.
  const std::string kIssuer = ". Requested for Issuer";
  const std::string kSubject = ". Requested for Subject";
  // Shared by three rows: an element of the universal class, and the context-specific tags [0] and
  // [4] on either side of the accepted [1] to [3].
  const std::string kNotContext =
      "Iterator type of TBSCertificate optional trailing tag is not context-specific or is out "
      "of supported range";
  // Source of the default fields for the WithTbs rows. Those rows join ever longer prefixes in
  // encoding order, and each one is expected to fail at the first field its prefix lacks.
  const der::Certificate d;
  struct Case {
    const char* name;
    std::string der;
    Failure::Kind kind;
    std::string message;
    result_code_t code;
  };
  // Some rows look alike but take different roads. A malformed first child of a Name (30 02 31 05)
  // is reported as not being a SET, while a malformed second child (31 05 00) fails the step to it
  // with eInvalidSize. An empty TBSCertificate fails at the signature with eInvalidState, but one
  // holding just a version fails at the serial number with eNotFound. The rows with INT64_MAX and
  // INT64_MIN guard the range check of the version against overflow, and nine octets are one more
  // than int64_t can hold.
  const Case cases[] = {
      {"empty input", "", Failure::kCheck, "Invalid root Certificate iterator", tova::sOk},
      {"malformed root", der::Hex("30 05 00"), Failure::kCheck, "Invalid root Certificate iterator",
       tova::sOk},
      {"root not a SEQUENCE", der::Set({}), Failure::kCheck,
       "Iterator type of Certificate is not <SEQUENCE>", tova::sOk},
      {"TBSCertificate not a SEQUENCE", der::Sequence({der::Set({})}), Failure::kCheck,
       "Iterator type of TBSCertificate is not <SEQUENCE>", tova::sOk},
      {"empty TBSCertificate", der::Sequence({der::Sequence({})}), Failure::kCheckResult,
       "Failed to retrieve signature iterator", tova::eInvalidState},
      {"version 0", With(&der::Certificate::version, der::Explicit(0, der::Integer(0))),
       Failure::kCheck, "Parsed certificate version is default(1), but it's not allowed by X.690",
       tova::sOk},
      {"version 4", With(&der::Certificate::version, der::Explicit(0, der::Integer(3))),
       Failure::kCheck, "Certificate version is newer that we can parse", tova::sOk},
      {"largest version",
       With(&der::Certificate::version, der::Explicit(0, der::Integer(INT64_MAX))), Failure::kCheck,
       "Certificate version is newer that we can parse", tova::sOk},
      {"negative version", With(&der::Certificate::version, der::Explicit(0, der::Integer(-1))),
       Failure::kCheck, "Certificate version is invalid", tova::sOk},
      {"smallest version",
       With(&der::Certificate::version, der::Explicit(0, der::Integer(INT64_MIN))), Failure::kCheck,
       "Certificate version is invalid", tova::sOk},
      {"empty version", With(&der::Certificate::version, der::Explicit(0, "")),
       Failure::kCheckResult, "Failed to create TBSCertificate version iterator",
       tova::eUnspecifiedError},
      {"version of nine octets",
       With(&der::Certificate::version, der::Explicit(0, der::Tlv(0x02, std::string(9, 1)))),
       Failure::kCheckResult, "Failed to convert TBSCertificate version to int64_t",
       tova::eBadCast},
      {"version not an INTEGER",
       With(&der::Certificate::version, der::Explicit(0, der::Tlv(0x02, ""))),
       Failure::kCheckResult, "Failed to convert TBSCertificate version to int64_t",
       tova::eInvalidSize},
      {"only a version", WithTbs(d.version), Failure::kCheckResult,
       "Failed to retrieve serial number iterator", tova::eNotFound},
      {"up to serialNumber", WithTbs(d.version + d.serialNumber), Failure::kCheckResult,
       "Failed to retrieve signature iterator", tova::eNotFound},
      {"up to signature", WithTbs(d.version + d.serialNumber + d.signature), Failure::kCheckResult,
       "Failed to retrieve issuer iterator", tova::eNotFound},
      {"up to issuer", WithTbs(d.version + d.serialNumber + d.signature + d.issuer),
       Failure::kCheckResult, "Failed to retrieve validity iterator", tova::eNotFound},
      {"up to validity", WithTbs(d.version + d.serialNumber + d.signature + d.issuer + d.validity),
       Failure::kCheckResult, "Failed to retrieve subject iterator", tova::eNotFound},
      {"up to subject",
       WithTbs(d.version + d.serialNumber + d.signature + d.issuer + d.validity + d.subject),
       Failure::kCheckResult, "Failed to retrieve subjectPublicKeyInfo iterator", tova::eNotFound},
      {"malformed element after the subject",
       WithTbs(d.version + d.serialNumber + d.signature + d.issuer + d.validity + d.subject +
               d.subjectPublicKeyInfo + der::Hex("A3 05 30")),
       Failure::kCheckResult, "Failed to retrieve trailing optional TBSCertificate iterator",
       tova::eInvalidSize},
      {"issuer not a SEQUENCE", With(&der::Certificate::issuer, der::Set({})), Failure::kCheck,
       "Iterator type of Name is not <SEQUENCE>" + kIssuer, tova::sOk},
      {"RDN not a SET", With(&der::Certificate::subject, der::Sequence({der::Sequence({})})),
       Failure::kCheck, "Iterator type of RelativeDistinguishedName is not <SET>" + kSubject,
       tova::sOk},
      {"malformed content of a Name", With(&der::Certificate::issuer, der::Hex("30 02 31 05")),
       Failure::kCheck, "Iterator type of RelativeDistinguishedName is not <SET>" + kIssuer,
       tova::sOk},
      // An indefinite length's content ends with its end-of-contents element, which the walk
      // meets as one more child.
      {"Name of indefinite length",
       With(&der::Certificate::issuer, der::Hex("30 80 31 0A 30 08 06 03 55 04 03 0C 01 41 00 00")),
       Failure::kCheck, "Iterator type of RelativeDistinguishedName is not <SET>" + kIssuer,
       tova::sOk},
      {"malformed second RDN",
       With(&der::Certificate::issuer, der::Tlv(0x30, der::Set({}) + der::Hex("31 05 00"))),
       Failure::kCheckResult,
       "Failed to retrieve iterator of type RelativeDistinguishedName" + kIssuer,
       tova::eInvalidSize},
      {"malformed second attribute",
       With(&der::Certificate::subject,
            der::Sequence({der::Tlv(0x31, der::Attribute(der::kCommonName, der::Utf8String("x")) +
                                              der::Hex("30 05 00"))})),
       Failure::kCheckResult,
       "Failed to retrieve iterator of type AttributeTypeAndValue" + kSubject, tova::eInvalidSize},
      {"attribute not a SEQUENCE",
       With(&der::Certificate::issuer, der::Sequence({der::Set({der::Set({})})})), Failure::kCheck,
       "Iterator type of AttributeTypeAndValue is not <SEQUENCE>" + kIssuer, tova::sOk},
      {"empty attribute",
       With(&der::Certificate::issuer, der::Sequence({der::Set({der::Sequence({})})})),
       Failure::kCheckResult, "Failed to convert AttributeType to tova::string8_t" + kIssuer,
       tova::eInvalidState},
      {"attribute type not an OBJECT IDENTIFIER",
       With(&der::Certificate::subject,
            der::Sequence({der::Set({der::Sequence({der::Integer(3), der::Utf8String("x")})})})),
       Failure::kCheckResult, "Failed to convert AttributeType to tova::string8_t" + kSubject,
       tova::eBadCast},
      {"attribute without value",
       With(&der::Certificate::issuer,
            der::Sequence({der::Set({der::Sequence({der::Oid(der::kCommonName)})})})),
       Failure::kCheckResult, "Failed to retrieve AttributeValue iterator" + kIssuer,
       tova::eNotFound},
      {"issuer commonName not text",
       With(&der::Certificate::issuer, der::Name({{der::kCommonName, der::Integer(1)}})),
       Failure::kCheckResult, "Failed to convert issuerCN to std::string", tova::eNotSupported},
      {"subject commonName malformed UTF8String",
       With(&der::Certificate::subject, der::Name({{der::kCommonName, der::Hex("0C 01 FF")}})),
       Failure::kCheckResult, "Failed to convert subjectCN to std::string", tova::eInvalidArgument},
      {"subject organizationName context-specific",
       With(&der::Certificate::subject, der::Name({{der::kOrganizationName, der::Tlv(0x80, "")}})),
       Failure::kCheckResult, "Failed to convert subjectO to std::string", tova::eNotSupported},
      {"trailing universal element", With(&der::Certificate::trailing, der::Integer(1)),
       Failure::kCheck, kNotContext, tova::sOk},
      {"trailing [4]", With(&der::Certificate::trailing, der::Explicit(4, "")), Failure::kCheck,
       kNotContext, tova::sOk},
      {"trailing [0]", With(&der::Certificate::trailing, der::Explicit(0, "")), Failure::kCheck,
       kNotContext, tova::sOk},
      {"empty extensions", WithExtensions(""), Failure::kCheckResult,
       "Failed to create TBSCertificate extensions iterator", tova::eUnspecifiedError},
      {"extensions not a SEQUENCE", WithExtensions(der::Set({})), Failure::kCheck,
       "Iterator type of TBSCertificate Extensions is not <SEQUENCE>", tova::sOk},
      {"extension not a SEQUENCE", WithExtensions(der::Sequence({der::Set({})})), Failure::kCheck,
       "Iterator type of Extension is not <SEQUENCE>", tova::sOk},
      {"malformed second extension",
       WithExtensions(der::Tlv(0x30, der::Extension("2.5.29.19", true, "") + der::Hex("30 05"))),
       Failure::kCheckResult,
       "Failed to retrieve iterator of type CertificateExtension. Requested for TBSCertificate "
       "Extensions",
       tova::eInvalidSize},
      {"extnID not an OBJECT IDENTIFIER",
       WithExtensions(der::Sequence({der::Sequence({der::Integer(1)})})), Failure::kCheckResult,
       "Failed to convert Extension extnID to tova::string8_t", tova::eBadCast},
      {"empty extension", WithExtensions(der::Sequence({der::Sequence({})})), Failure::kCheckResult,
       "Failed to convert Extension extnID to tova::string8_t", tova::eInvalidState},
      {"subjectAltName with extnID only",
       WithExtensions(der::Sequence({der::Sequence({der::Oid("2.5.29.17")})})),
       Failure::kCheckResult, "Failed to retrieve Extension critical or extn field",
       tova::eNotFound},
      {"subjectAltName with critical flag only",
       WithExtensions(der::Sequence({der::Sequence({der::Oid("2.5.29.17"), der::Boolean(true)})})),
       Failure::kCheckResult, "Failed to retrieve Extension extn field", tova::eNotFound},
      {"subjectAltName with empty extnValue",
       WithExtensions(der::Sequence({der::Extension("2.5.29.17", false, "")})),
       Failure::kCheckResult, "Failed to create iterator from Extension extnValue",
       tova::eUnspecifiedError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Failure failure = ParseFailure(c.der);
    EXPECT_EQ(failure.kind, c.kind);
    // Compared in full, so a changed suffix or a failure from a neighbouring check does not pass
    // unnoticed.
    EXPECT_EQ(failure.message, c.message);
    // A plain check failure has no result code, so the sOk in those rows is just a filler and is
    // not compared.
    if (c.kind == Failure::kCheckResult) {
      EXPECT_EQ(failure.code, c.code);
    }
    // Shows that the exception was raised by the parser itself and not by a library it calls. The
    // path is expected without its extension.
    EXPECT_EQ(failure.file, "source/component/ssl/detail/x509_parser");
  }
}

// The three extensions have no value at all, an empty value, and a value that is the single byte
// FF. The first two shapes are failures in FailuresCarryTheirTexts when the extnID is 2.5.29.17.
// Under other identifiers the parse has to finish without an exception, so the extnID must be
// compared before the rest of the extension is read.
TEST(X509ParserTest, ExtensionsOtherThanSubjectAltNameAreNotRead) {
  // Their values would fail every check of the subjectAltName road.
  const std::string trailing = der::Explicit(
      3,
      der::Sequence({der::Sequence({der::Oid("2.5.29.15")}), der::Extension("2.5.29.19", true, ""),
                     der::Extension("2.5.29.18", std::nullopt, der::Hex("FF"))}));
  const CertificateInfo info = Parse(With(&der::Certificate::trailing, trailing));
  EXPECT_EQ(info.subjectCN, "subject.example");
}

// The Name is valid and holds an attribute, so the missing handler is the one thing to refuse. The
// expected text has no context suffix, although one is passed in. An exception of another type
// would leave the catch clause aside and fail the test too.
TEST(X509NameTest, ParseNameRefusesAnEmptyHandler) {
  // Declared before the iterator built over its bounds, and so destroyed after it.
  const ExactBytes bytes(der::Name({{der::kCommonName, der::Utf8String("x")}}));
  const SslAsn1Iterator name(bytes.begin(), bytes.end());
  try {
    ParseName(name, u"Requested for Issuer", AttributeHandler());
    FAIL() << "no exception";
  } catch (const tova::CheckFailedException& e) {
    EXPECT_EQ(Narrow(e.description()), "attrTypeValueHandler can't be null");
  }
}

// ParseName hands over attributes of unknown type and values that are not text; choosing and
// converting them is left to the handler. The second RDN has two attributes, and both arrive as
// separate calls in the order they were encoded.
TEST(X509NameTest, HandlerSeesEveryAttributeInEncodingOrder) {
  const ExactBytes bytes(
      der::Sequence({der::Set({der::Attribute("2.5.4.6", der::PrintableString("US"))}),
                     der::Set({der::Attribute("2.5.4.10", der::Utf8String("Org")),
                               der::Attribute("1.2.3.4", der::Tlv(0x80, "x"))})}));
  const SslAsn1Iterator name(bytes.begin(), bytes.end());
  std::vector<std::string> seen;
  ParseName(name, u"Requested for DirectoryName",
            [&seen](const tova::string8_t& type, const ISslAsn1Iterator& value) {
              // Copies the type into a string of its own, as the view refers to storage of the
              // argument. GetTag gives the tag number without the class bits: 19 for
              // PrintableString, 12 for UTF8String, and 0 for the context-specific 0x80.
              seen.push_back(std::string(type.view()) + "/" + std::to_string(value.GetTag()));
            });
  EXPECT_EQ(seen, (std::vector<std::string>{"2.5.4.6/19", "2.5.4.10/12", "1.2.3.4/0"}));
}

}  // namespace
}  // namespace detail
}  // namespace ssl
}  // namespace mardel
}  // namespace ostrel
