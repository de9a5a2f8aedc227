// Texts of the element an ASN.1 iterator stands on, as the X.509 reader reports them: values
// made valid UTF-8, narrow values copied, content octets raw or in hexadecimal. Each function
// returns a result code and replaces the target text only on success. Nothing throws except
// std::bad_alloc and the date-time error of a time element's conversion. Any thread.
#ifndef SOURCE_COMPONENT_SSL_DETAIL_ASN1_VALUE_TEXT_H_
#define SOURCE_COMPONENT_SSL_DETAIL_ASN1_VALUE_TEXT_H_

#include <string>
#include <string_view>

#include "source/component/ssl/detail/asn1_iterator.h"
#include "tova/rtl/basic_string.h"
#include "tova/rtl/variant.h"

namespace ostrel {
namespace mardel {
namespace ssl {
namespace detail {

// The element's value as UTF-8: narrow text is re-encoded with every ill-formed sequence made
// U+FFFD, UTF-16 text converted. tova::eNotSupported for other kinds, or GetValue's failure.
result_code_t ConvertToString(const ISslAsn1Iterator& iterator, std::string& text);
// The same for a value already taken.
result_code_t VariantToUtf8(const tova::types::variant_t& value, std::string& text);
// The element's value when it is narrow text (an OBJECT IDENTIFIER's dotted text, the 8-bit
// string types); tova::eBadCast for other kinds, or GetValue's failure.
result_code_t ValueToString8(const ISslAsn1Iterator& iterator, tova::string8_t& text);
// The content octets as they are.
result_code_t ContentToString(const ISslAsn1Iterator& iterator, std::string& text);
// The content octets as lower-case hexadecimal, two digits a byte.
result_code_t ContentToHex(const ISslAsn1Iterator& iterator, std::string& text);

// Appends `bytes` decoded as UTF-8 and encoded again: each lead byte takes its continuation
// bytes (fewer only at the end); a group cut short, with a byte not 10xxxxxx, over-long, a
// surrogate or above U+10FFFF becomes one U+FFFD, and its bytes are not read again.
void AppendSanitizedUtf8(std::string_view bytes, std::string& out);

}  // namespace detail
}  // namespace ssl
}  // namespace mardel
}  // namespace ostrel

#endif  // SOURCE_COMPONENT_SSL_DETAIL_ASN1_VALUE_TEXT_H_
