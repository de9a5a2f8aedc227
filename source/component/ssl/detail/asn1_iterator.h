// A cursor over the elements of a BER or DER encoding, the view through which the X.509 reader
// walks a certificate. An iterator stands on one element of one level; it steps to the next
// sibling, tells the element's class, tag and universal type, hands out its content (raw or as
// a typed value) and opens new iterators on the elements inside it. Iterators point into the
// caller's bytes, never copy them, and must not outlive them. An iterator is used by one
// thread; iterators over the same bytes may be used on different threads.
#ifndef SOURCE_COMPONENT_SSL_DETAIL_ASN1_ITERATOR_H_
#define SOURCE_COMPONENT_SSL_DETAIL_ASN1_ITERATOR_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "source/component/ssl/detail/ber_reader.h"
#include "tova/rtl/variant.h"

namespace ostrel {
namespace mardel {
namespace ssl {
namespace detail {

using tova::result_code_t;

// The element's class as an iterator reports it.
enum class Asn1TagClass : uint32_t {
  ApplicationOrPrivate = 0,  // also what an iterator that is not valid reports
  ContextSpecific = 1,
  Universal = 2,
};

// The universal type, by tag number alone; None for every other tag and class.
enum class Asn1Type : uint32_t {
  None = 0,
  EndOfContents = 1,
  Boolean = 2,
  Integer = 3,
  BitString = 4,
  OctetString = 5,
  Null = 6,
  ObjectIdentifier = 7,
  ObjectDescriptor = 8,
  External = 9,
  Real = 10,
  Enumerated = 11,
  EmbeddedPdv = 12,
  Utf8String = 13,
  RelativeOid = 14,
  Sequence = 15,
  Set = 16,
  NumericString = 17,
  PrintableString = 18,
  TeletexString = 19,
  VideotexString = 20,
  Ia5String = 21,
  UtcTime = 22,
  GeneralizedTime = 23,
  GraphicString = 24,
  VisibleString = 25,
  GeneralString = 26,
  UniversalString = 27,
  BmpString = 28,
};

class ISslAsn1Iterator {
 public:
  virtual ~ISslAsn1Iterator() = default;

  // Moves to the next element of the level: tova::sOk, tova::eNotFound after the last one,
  // or a header error. Without a level tova::eInvalidState; on an iterator that is not valid
  // (also after the end) tova::eNotReady. After any failure the iterator is not valid.
  virtual result_code_t Next() = 0;
  // Stands on an element.
  virtual bool IsValid() const = 0;
  // The raw range: the bytes an iterator was built over, the content an encapsulated iterator
  // was opened on; null and 0 for a child iterator.
  virtual const uint8_t* GetRawData() const = 0;
  virtual size_t GetRawSize() const = 0;
  virtual Asn1TagClass GetTagClass() const = 0;
  virtual Asn1Type GetType() const = 0;
  virtual uint32_t GetTag() const = 0;
  // The content as a typed value, by universal tag number. tova::eInvalidState when not
  // valid, tova::eNotSupported when the class is not universal, else the conversion's result.
  virtual result_code_t GetValue(tova::types::variant_t& value) const = 0;
  // [first content octet, end of element). tova::eInvalidState when not valid.
  virtual result_code_t GetContent(asn1::ByteSpan& content) const = 0;
  // The content read as OBJECT IDENTIFIER content octets, whatever the class and tag: dotted
  // narrow text.
  virtual result_code_t GetOid(tova::types::variant_t& value) const = 0;
  // An iterator on the first element inside the content (not valid when there is none or
  // its header is malformed; tag 0). tova::eInvalidState when this one is not valid.
  virtual result_code_t GetChild(std::unique_ptr<ISslAsn1Iterator>& child) const = 0;
  // An iterator over the content read as a fresh encoding, with the content as its raw range.
  // tova::eUnspecifiedError (and `inner` unchanged) when the content holds no readable first
  // element; tova::eInvalidState when this one is not valid.
  virtual result_code_t GetEncapsulated(std::unique_ptr<ISslAsn1Iterator>& inner) const = 0;
};

class SslAsn1Iterator final : public ISslAsn1Iterator {
 public:
  // Over [begin, end), standing on its first element; not valid (and no error) when the range
  // is empty or the first header is malformed.
  SslAsn1Iterator(const uint8_t* begin, const uint8_t* end) noexcept;
  // From a reader state, with no raw range.
  explicit SslAsn1Iterator(const asn1::Reader& reader) noexcept : m_reader(reader) {}

  result_code_t Next() override;
  bool IsValid() const override { return asn1::HasElement(m_reader); }
  const uint8_t* GetRawData() const override { return m_rawBegin; }
  size_t GetRawSize() const override { return static_cast<size_t>(m_rawEnd - m_rawBegin); }
  Asn1TagClass GetTagClass() const override;
  Asn1Type GetType() const override;
  uint32_t GetTag() const override { return asn1::ElementTag(m_reader); }
  result_code_t GetValue(tova::types::variant_t& value) const override;
  result_code_t GetContent(asn1::ByteSpan& content) const override;
  result_code_t GetOid(tova::types::variant_t& value) const override;
  result_code_t GetChild(std::unique_ptr<ISslAsn1Iterator>& child) const override;
  result_code_t GetEncapsulated(std::unique_ptr<ISslAsn1Iterator>& inner) const override;

 private:
  asn1::Reader m_reader;
  const uint8_t* m_rawBegin = nullptr;
  const uint8_t* m_rawEnd = nullptr;
};

}  // namespace detail
}  // namespace ssl
}  // namespace mardel
}  // namespace ostrel

#endif  // SOURCE_COMPONENT_SSL_DETAIL_ASN1_ITERATOR_H_
