// Object identifiers: dotted text of BER content octets and the reverse encoding. Returns
// result codes; throws only std::bad_alloc. Pure computation; any thread.
#ifndef SOURCE_COMPONENT_SSL_DETAIL_OID_TEXT_H_
#define SOURCE_COMPONENT_SSL_DETAIL_OID_TEXT_H_

#include <string_view>

#include "source/component/ssl/detail/ber_reader.h"
#include "tova/rtl/variant.h"

namespace ostrel {
namespace mardel {
namespace asn1 {

// Dotted text (kind 14, the out value's allocator) of the content octets [begin, end): the
// first subidentifier gives two arcs. Empty content gives empty text; a subidentifier left
// unfinished by the last octet is dropped. tova::eNotSupported for a subidentifier of more
// than four octets, and the out value is then left as it was.
result_code_t FormatOid(const uint8_t* begin, const uint8_t* end, tova::types::variant_t& value);
// The same over the reader's current content; tova::eInvalidState without a current element.
result_code_t FormatOid(const Reader& reader, tova::types::variant_t& value);

// Appends the content octets of the dotted text ("1.2.840.113549"; one trailing "." is
// ignored; an empty text appends nothing). tova::eInvalidArgument for an empty arc, a
// character other than a digit or ".", or first two arcs a, b with 40a + b above 255;
// tova::eBufferTooSmall for an arc above 0xFFFFFFF that more text follows. On a failure
// nothing is appended.
result_code_t EncodeOid(std::string_view text, tova::types::vector_t<unsigned char>& octets);

}  // namespace asn1
}  // namespace mardel
}  // namespace ostrel

#endif  // SOURCE_COMPONENT_SSL_DETAIL_OID_TEXT_H_
