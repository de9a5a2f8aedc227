/*
 * Reads the common names, organization, subjectAltName groups and SHA-256 digest out of an encoded
 * X.509 certificate. Parsing happens in the constructor of X509Parser, which moves one cursor
 * through the TBSCertificate fields in their fixed order and stores what it finds in m_info. Names
 * and extensions are walked by ForEachChild, which hands each child to a callback, and the
 * innermost callbacks pick out the wanted object identifiers. Any structural error is thrown with
 * a fixed message, so a caller gets either a complete result or an exception.
 */
#include "source/component/ssl/detail/x509_parser.h"

#include <memory>

#include "engine/sha256.h"
#include "source/component/ssl/detail/asn1_value_text.h"
#include "source/component/ssl/detail/subject_alt_names.h"
#include "source/component/ssl/detail/x509_oids.h"
#include "tova/rtl/error_handling/check_exceptions.h"
#include "tova/rtl/result_codes.h"

namespace ostrel {
namespace mardel {
namespace ssl {
namespace detail {
namespace {

using IteratorHolder = std::unique_ptr<ISslAsn1Iterator>;

constexpr char kSourceFile[] = "source/component/ssl/detail/x509_parser";

constexpr std::u16string_view kIssuerContext = u"Requested for Issuer";
constexpr std::u16string_view kSubjectContext = u"Requested for Subject";
constexpr std::u16string_view kExtensionsContext = u"Requested for TBSCertificate Extensions";

// The two parts are joined without a separator, so a text used with a context has to end in ". "
// itself.
tova::string16_t Message(std::u16string_view text, std::u16string_view context) {
  tova::string16_t message(text);
  message.append(context);
  return message;
}

// Throws tova::CheckFailedException with `text` + `context` when `condition` is false.
void Check(bool condition, int32_t line, std::u16string_view text,
           std::u16string_view context = {}) {
  if (condition) return;
  throw tova::CheckFailedException({kSourceFile, line}, Message(text, context));
}

// Throws tova::CheckResultFailedException carrying `result` when it is a failure.
void CheckResult(result_code_t result, int32_t line, std::u16string_view text,
                 std::u16string_view context = {}) {
  if (TOVA_SUCCEEDED(result)) return;
  throw tova::CheckResultFailedException({kSourceFile, line}, result, Message(text, context));
}

void CheckHandler(const AttributeHandler& handler) {
  Check(static_cast<bool>(handler), __LINE__, u"attrTypeValueHandler can't be null");
}

}  // namespace

// The iterator and the parser live only for this call; the result is returned by value, so it does
// not depend on either of them.
phishing::ssl::CertificateInfo ParseX509Certificate(const uint8_t* begin, const uint8_t* end) {
  const SslAsn1Iterator root(begin, end);
  const X509Parser parser(root);
  return parser.info();
}

X509Parser::X509Parser(const ISslAsn1Iterator& root) { ParseCertificate(root); }

void X509Parser::ParseCertificate(const ISslAsn1Iterator& certificate) {
  Check(certificate.IsValid(), __LINE__, u"Invalid root Certificate iterator");
  Check(IsSequence(certificate), __LINE__, u"Iterator type of Certificate is not <SEQUENCE>");
  IteratorHolder tbsCertificate;
  CheckResult(certificate.GetChild(tbsCertificate), __LINE__,
              u"Failed to retrieve TBSCertificate iterator");
  // Runs before the digest, so a malformed certificate throws without being hashed.
  ParseTbsCertificate(*tbsCertificate);
  // signatureAlgorithm and signatureValue are not read. The digest covers the whole input.
  m_info.hash = Sha256::Digest(certificate.GetRawData(), certificate.GetRawSize());
}

void X509Parser::ParseTbsCertificate(const ISslAsn1Iterator& tbsCertificate) {
  Check(IsSequence(tbsCertificate), __LINE__, u"Iterator type of TBSCertificate is not <SEQUENCE>");
  IteratorHolder cursor;
  CheckResult(tbsCertificate.GetChild(cursor), __LINE__,
              u"Failed to retrieve TBSCertificate child iterator");

  // An absent version field means version 1, so the default stands unless the first child has
  // context tag [0].
  int64_t version = 1;
  if (IsContextTagZero(*cursor)) {
    version = ParseVersion(*cursor);
    CheckResult(cursor->Next(), __LINE__, u"Failed to retrieve serial number iterator");
  }
  // The cursor is on the serial number here, whether or not a version came before it. Serial
  // number, signature and validity are stepped over without a look at their types, so each Next
  // must stay paired with its field or a wrong one would be read as issuer or subject.
  CheckResult(cursor->Next(), __LINE__, u"Failed to retrieve signature iterator");
  CheckResult(cursor->Next(), __LINE__, u"Failed to retrieve issuer iterator");
  ParseIssuer(*cursor);
  CheckResult(cursor->Next(), __LINE__, u"Failed to retrieve validity iterator");
  CheckResult(cursor->Next(), __LINE__, u"Failed to retrieve subject iterator");
  ParseSubject(*cursor);
  // Versions 1 and 2 are not read beyond the subject.
  if (version != 3) return;
  CheckResult(cursor->Next(), __LINE__, u"Failed to retrieve subjectPublicKeyInfo iterator");
  // The cursor is handed over while still on subjectPublicKeyInfo; the callee makes the first step
  // itself.
  ParseTrailingOptional(*cursor);
}

// Returns 2 or 3, the only versions that may be written out. A version 3 certificate encodes 2,
// which passes the three checks and is returned as 3.
int64_t X509Parser::ParseVersion(const ISslAsn1Iterator& version) {
  IteratorHolder inner;
  CheckResult(version.GetEncapsulated(inner), __LINE__,
              u"Failed to create TBSCertificate version iterator");
  tova::types::variant_t value;
  result_code_t result = inner->GetValue(value);
  // A value that was read but is not an integer is turned into a failure here, so the check below
  // throws and the pointer dereferenced after it is not null.
  if (TOVA_SUCCEEDED(result) && value.get_if_int64() == nullptr) result = tova::eBadCast;
  CheckResult(result, __LINE__, u"Failed to convert TBSCertificate version to int64_t");
  // The encoded value is the version minus one; compared before adding so no value overflows.
  const int64_t encoded = *value.get_if_int64();
  // Zero has its own check ahead of the range checks because it is a known version, only one that
  // must be left out when it is the default.
  Check(encoded != 0, __LINE__,
        u"Parsed certificate version is default(1), but it's not allowed by X.690");
  Check(encoded > 0, __LINE__, u"Certificate version is invalid");
  Check(encoded < 3, __LINE__, u"Certificate version is newer that we can parse");
  return encoded + 1;
}

void X509Parser::ParseIssuer(const ISslAsn1Iterator& issuer) {
  // Attributes other than the common name are ignored, so a name without one leaves issuerCN
  // unchanged and is not an error.
  ParseName(issuer, kIssuerContext,
            [this](const tova::string8_t& type, const ISslAsn1Iterator& value) {
              if (type != kOidCommonName) return;
              CheckResult(ConvertToString(value, m_info.issuerCN), __LINE__,
                          u"Failed to convert issuerCN to std::string");
            });
}

void X509Parser::ParseSubject(const ISslAsn1Iterator& subject) {
  ParseName(subject, kSubjectContext,
            [this](const tova::string8_t& type, const ISslAsn1Iterator& value) {
              if (type == kOidCommonName) {
                CheckResult(ConvertToString(value, m_info.subjectCN), __LINE__,
                            u"Failed to convert subjectCN to std::string");
              } else if (type == kOidOrganizationName) {
                CheckResult(ConvertToString(value, m_info.subjectO), __LINE__,
                            u"Failed to convert subjectO to std::string");
              }
            });
}

// Expects the cursor on the last mandatory field and steps to the end of the TBSCertificate. With
// no optional fields the first step already gives sFalse and the loop body does not run.
void X509Parser::ParseTrailingOptional(ISslAsn1Iterator& cursor) {
  constexpr std::u16string_view kStepFailed =
      u"Failed to retrieve trailing optional TBSCertificate iterator";
  result_code_t result = StepNext(cursor);
  while (result != tova::sFalse) {
    // Reached only when the step did not simply run out of elements, so a failure here is a real
    // error in the encoding.
    CheckResult(result, __LINE__, kStepFailed);
    Check(IsContextTagInRange(cursor, 1, 3), __LINE__,
          u"Iterator type of TBSCertificate optional trailing tag is not context-specific or is "
          u"out of supported range");
    // [1] issuerUniqueID and [2] subjectUniqueID are passed over.
    if (cursor.GetTag() == 3) ParseCertificateExtensions(cursor);
    result = StepNext(cursor);
  }
}

// Tag [3] wraps the list of extensions, so the wrapper is opened first and the SEQUENCE inside it
// is walked.
void X509Parser::ParseCertificateExtensions(const ISslAsn1Iterator& extensions) {
  IteratorHolder sequence;
  CheckResult(extensions.GetEncapsulated(sequence), __LINE__,
              u"Failed to create TBSCertificate extensions iterator");
  Check(IsSequence(*sequence), __LINE__,
        u"Iterator type of TBSCertificate Extensions is not <SEQUENCE>");
  ForEachChild(*sequence, u"CertificateExtension", kExtensionsContext,
               [this](std::u16string_view, const ISslAsn1Iterator& extension) {
                 ParseCertificateExtension(extension);
               });
}

void X509Parser::ParseCertificateExtension(const ISslAsn1Iterator& extension) {
  Check(IsSequence(extension), __LINE__, u"Iterator type of Extension is not <SEQUENCE>");
  IteratorHolder field;
  CheckResult(extension.GetChild(field), __LINE__, u"Failed to retrieve Extension child iterator");
  tova::string8_t extnId;
  CheckResult(ValueToString8(*field, extnId), __LINE__,
              u"Failed to convert Extension extnID to tova::string8_t");
  // Other extensions are left at this point, with only their identifier read, so nothing in the
  // rest of them can make the parse fail here.
  if (extnId != kOidSubjectAltName) return;

  // This step lands on the critical flag if there is one and otherwise directly on extnValue,
  // which is why the type is tested before stepping again.
  CheckResult(field->Next(), __LINE__, u"Failed to retrieve Extension critical or extn field");
  // The critical flag is optional; its value is not read.
  if (field->GetType() == Asn1Type::Boolean) {
    CheckResult(field->Next(), __LINE__, u"Failed to retrieve Extension extn field");
  }
  // The octets of extnValue are themselves an encoding, so they are opened as a new iterator that
  // stands on the GeneralNames SEQUENCE.
  IteratorHolder extnValue;
  CheckResult(field->GetEncapsulated(extnValue), __LINE__,
              u"Failed to create iterator from Extension extnValue");
  ParseSubjectAltName(*extnValue);
}

void X509Parser::ParseSubjectAltName(const ISslAsn1Iterator& generalNames) {
  AppendSubjectAltNames(generalNames, m_info.subjectAltNames);
}

// Starts a descent of three levels: the Name SEQUENCE, its RelativeDistinguishedName SETs and
// their type-and-value pairs. The handler gets each pair in encoding order, and `context` is
// passed down only to end the error messages.
void ParseName(const ISslAsn1Iterator& name, std::u16string_view context,
               const AttributeHandler& handler) {
  // Tested before the walk, so a missing handler is reported even for a name that has no
  // attributes to give it.
  CheckHandler(handler);
  Check(IsSequence(name), __LINE__, u"Iterator type of Name is not <SEQUENCE>. ", context);
  ForEachChild(name, u"RelativeDistinguishedName", context,
               [&handler](std::u16string_view walkContext, const ISslAsn1Iterator& rdn) {
                 ParseRelativeDistinguishedName(rdn, walkContext, handler);
               });
}

void ParseRelativeDistinguishedName(const ISslAsn1Iterator& rdn, std::u16string_view context,
                                    const AttributeHandler& handler) {
  CheckHandler(handler);
  Check(IsSet(rdn), __LINE__, u"Iterator type of RelativeDistinguishedName is not <SET>. ",
        context);
  ForEachChild(rdn, u"AttributeTypeAndValue", context,
               [&handler](std::u16string_view walkContext, const ISslAsn1Iterator& attribute) {
                 ParseAttributeTypeAndValue(attribute, walkContext, handler);
               });
}

void ParseAttributeTypeAndValue(const ISslAsn1Iterator& attribute, std::u16string_view context,
                                const AttributeHandler& handler) {
  CheckHandler(handler);
  Check(IsSequence(attribute), __LINE__,
        u"Iterator type of AttributeTypeAndValue is not <SEQUENCE>. ", context);
  IteratorHolder field;
  CheckResult(attribute.GetChild(field), __LINE__, u"Failed to retrieve AttributeType iterator. ",
              context);
  tova::string8_t type;
  CheckResult(ValueToString8(*field, type), __LINE__,
              u"Failed to convert AttributeType to tova::string8_t. ", context);
  CheckResult(field->Next(), __LINE__, u"Failed to retrieve AttributeValue iterator. ", context);
  // The value iterator belongs to this call and is destroyed on return, so a handler must take
  // what it needs from it and not keep the reference.
  handler(type, *field);
}

// Calls the handler once for each child, in encoding order. All calls get the same iterator
// object, moved on between them, so a handler must not hold on to it. An exception from the
// handler ends the walk.
void ForEachChild(const ISslAsn1Iterator& parent, std::u16string_view elementName,
                  std::u16string_view context, const ChildHandler& handler) {
  // Builds the message only on a failure, for example "Failed to retrieve iterator of type
  // GeneralName. Requested for subjectAltName". The line is a parameter so that the exception
  // names the step that failed and not this lambda.
  const auto checkStep = [&](result_code_t result, int32_t line) {
    if (TOVA_SUCCEEDED(result)) return;
    tova::string16_t message(u"Failed to retrieve iterator of type ");
    message.append(elementName);
    message.append(u". ");
    message.append(context);
    throw tova::CheckResultFailedException({kSourceFile, line}, result, std::move(message));
  };
  IteratorHolder child;
  checkStep(parent.GetChild(child), __LINE__);
  // An empty container has no child to hand out. A malformed one does: the handler's check on
  // the child that is not valid reports it.
  asn1::ByteSpan content;
  checkStep(parent.GetContent(content), __LINE__);
  if (content.empty()) return;
  for (;;) {
    handler(context, *child);
    const result_code_t result = StepNext(*child);
    // The end of the container is the normal way out and must be told apart before checkStep sees
    // the result.
    if (result == tova::sFalse) return;
    checkStep(result, __LINE__);
  }
}

bool IsContextTagInRange(const ISslAsn1Iterator& iterator, uint32_t low, uint32_t high) {
  // The class is compared first because tag numbers repeat across classes: universal 2 is an
  // INTEGER, while context tag [2] is a dNSName in a GeneralName.
  if (iterator.GetTagClass() != Asn1TagClass::ContextSpecific) return false;
  const uint32_t tag = iterator.GetTag();
  return tag >= low && tag <= high;
}

bool IsContextTag(const ISslAsn1Iterator& iterator, uint32_t tag) {
  return IsContextTagInRange(iterator, tag, tag);
}

bool IsContextTagZero(const ISslAsn1Iterator& iterator) { return IsContextTag(iterator, 0); }

bool IsSequence(const ISslAsn1Iterator& iterator) {
  return iterator.GetType() == Asn1Type::Sequence;
}

bool IsSet(const ISslAsn1Iterator& iterator) { return iterator.GetType() == Asn1Type::Set; }

// Turns "no further element" into sFalse and passes other results through, so loops can end
// quietly yet still report a bad element. Steps to a mandatory field call Next directly instead,
// where running out of elements is an error.
result_code_t StepNext(ISslAsn1Iterator& iterator) {
  const result_code_t result = iterator.Next();
  return result == tova::eNotFound ? tova::sFalse : result;
}

}  // namespace detail
}  // namespace ssl
}  // namespace mardel
}  // namespace ostrel
