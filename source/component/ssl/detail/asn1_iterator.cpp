/*
 * Wraps a reader state that stands on one element header at a time. Construction reads the first
 * header, Next reads the following one, and the getters interpret the element the reader stands
 * on. GetChild and GetEncapsulated open separate iterators, so walking inside an element does not
 * move the outer one.
 */
#include "source/component/ssl/detail/asn1_iterator.h"

#include "source/component/ssl/detail/ber_values.h"
#include "source/component/ssl/detail/oid_text.h"
#include "tova/rtl/result_codes.h"

namespace ostrel {
namespace mardel {
namespace ssl {
namespace detail {
namespace {

// Asn1Type by universal tag number 0..30; None where X.680 has no type this module names.
constexpr Asn1Type kUniversalTypes[] = {
    Asn1Type::EndOfContents,
    Asn1Type::Boolean,
    Asn1Type::Integer,
    Asn1Type::BitString,
    Asn1Type::OctetString,
    Asn1Type::Null,
    Asn1Type::ObjectIdentifier,
    Asn1Type::ObjectDescriptor,
    Asn1Type::External,
    Asn1Type::Real,
    Asn1Type::Enumerated,
    Asn1Type::EmbeddedPdv,
    Asn1Type::Utf8String,
    Asn1Type::RelativeOid,
    Asn1Type::None,
    Asn1Type::None,
    Asn1Type::Sequence,
    Asn1Type::Set,
    Asn1Type::NumericString,
    Asn1Type::PrintableString,
    Asn1Type::TeletexString,
    Asn1Type::VideotexString,
    Asn1Type::Ia5String,
    Asn1Type::UtcTime,
    Asn1Type::GeneralizedTime,
    Asn1Type::GraphicString,
    Asn1Type::VisibleString,
    Asn1Type::GeneralString,
    Asn1Type::UniversalString,
    Asn1Type::None,
    Asn1Type::BmpString,
};

}  // namespace

SslAsn1Iterator::SslAsn1Iterator(const uint8_t* begin, const uint8_t* end) noexcept
    : m_rawBegin(begin), m_rawEnd(end) {
  // A null or reversed range also clears the raw pointers, so GetRawSize gives 0 rather than a
  // meaningless difference. When only the header is malformed, the raw range is kept.
  if (begin == nullptr || end < begin) {
    m_rawBegin = m_rawEnd = nullptr;
    return;
  }
  asn1::ResetReader(m_reader, begin, end);
  if (asn1::ReadElementHeader(m_reader) != tova::sOk) asn1::ClearReader(m_reader);
}

result_code_t SslAsn1Iterator::Next() {
  // Tested first so that an iterator without a level is told apart from one that has run past its
  // last element.
  if (!asn1::HasLevel(m_reader)) return tova::eInvalidState;
  if (!IsValid()) return tova::eNotReady;
  return asn1::ReadNextElementHeader(m_reader);
}

Asn1TagClass SslAsn1Iterator::GetTagClass() const {
  if (!IsValid()) return Asn1TagClass::ApplicationOrPrivate;
  switch (m_reader.tagClass) {
    case asn1::kClassUniversal:
      return Asn1TagClass::Universal;
    case asn1::kClassContextSpecific:
      return Asn1TagClass::ContextSpecific;
    default:
      return Asn1TagClass::ApplicationOrPrivate;
  }
}

// The table is indexed by tag number, which differs from the enum's value: tag 16 gives Sequence,
// whose value is 15. Tag 31 lies past the 31 entries and gives None. An invalid iterator reports a
// non-universal class and so returns before the tag is read.
Asn1Type SslAsn1Iterator::GetType() const {
  if (GetTagClass() != Asn1TagClass::Universal) return Asn1Type::None;
  const uint32_t tag = m_reader.tag;
  constexpr uint32_t kCount = sizeof(kUniversalTypes) / sizeof(kUniversalTypes[0]);
  return tag < kCount ? kUniversalTypes[tag] : Asn1Type::None;
}

result_code_t SslAsn1Iterator::GetValue(tova::types::variant_t& value) const {
  if (!IsValid()) return tova::eInvalidState;
  // Tag numbers carry universal meaning only in this class: context tag 2 is not an INTEGER,
  // though universal tag 2 is.
  if (GetTagClass() != Asn1TagClass::Universal) return tova::eNotSupported;
  return asn1::ConvertPrimitive(m_reader, value);
}

result_code_t SslAsn1Iterator::GetContent(asn1::ByteSpan& content) const {
  if (!IsValid()) return tova::eInvalidState;
  return asn1::GetContentSpan(m_reader, content);
}

result_code_t SslAsn1Iterator::GetOid(tova::types::variant_t& value) const {
  if (!IsValid()) return tova::eInvalidState;
  return asn1::FormatOid(m_reader, value);
}

result_code_t SslAsn1Iterator::GetChild(std::unique_ptr<ISslAsn1Iterator>& child) const {
  if (!IsValid()) return tova::eInvalidState;
  asn1::Reader inner;
  const result_code_t result = asn1::GetChildReader(m_reader, inner);
  if (TOVA_FAILED(result)) return result;
  child = std::make_unique<SslAsn1Iterator>(inner);
  return tova::sOk;
}

// Suits a value that wraps another encoding. For the octets 04 03 02 01 05, an OCTET STRING, the
// content is 02 01 05, so the new iterator stands on an INTEGER and its raw size is 3.
result_code_t SslAsn1Iterator::GetEncapsulated(std::unique_ptr<ISslAsn1Iterator>& inner) const {
  asn1::ByteSpan content;
  const result_code_t result = GetContent(content);
  if (TOVA_FAILED(result)) return result;
  auto encapsulated = std::make_unique<SslAsn1Iterator>(content.begin, content.end);
  if (!encapsulated->IsValid()) return tova::eUnspecifiedError;
  inner = std::move(encapsulated);
  return tova::sOk;
}

}  // namespace detail
}  // namespace ssl
}  // namespace mardel
}  // namespace ostrel
