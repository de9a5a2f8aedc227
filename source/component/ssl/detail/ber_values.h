// Typed values of universal primitive elements: converts the current element of a reader
// (Reader, ber_reader.h) into the framework's typed value by its universal tag number. Texts
// and byte vectors are built with the allocator of the out value. Returns result codes; throws
// only std::bad_alloc and, for time elements, tova::datetime::TimeSystemError (ParseTime).
// Pure computation on the caller's bytes; any thread.
#ifndef SOURCE_COMPONENT_SSL_DETAIL_BER_VALUES_H_
#define SOURCE_COMPONENT_SSL_DETAIL_BER_VALUES_H_

#include "source/component/ssl/detail/ber_reader.h"
#include "tova/rtl/variant.h"

namespace ostrel {
namespace mardel {
namespace asn1 {

// Universal tag numbers this module names.
constexpr uint32_t kTagEndOfContents = 0;
constexpr uint32_t kTagBoolean = 1;
constexpr uint32_t kTagInteger = 2;
constexpr uint32_t kTagBitString = 3;
constexpr uint32_t kTagOctetString = 4;
constexpr uint32_t kTagNull = 5;
constexpr uint32_t kTagObjectIdentifier = 6;
constexpr uint32_t kTagEnumerated = 10;
constexpr uint32_t kTagUtf8String = 12;
constexpr uint32_t kTagSequence = 16;
constexpr uint32_t kTagSet = 17;
constexpr uint32_t kTagNumericString = 18;
constexpr uint32_t kTagPrintableString = 19;
constexpr uint32_t kTagTeletexString = 20;
constexpr uint32_t kTagVideotexString = 21;
constexpr uint32_t kTagIa5String = 22;
constexpr uint32_t kTagUtcTime = 23;
constexpr uint32_t kTagGeneralizedTime = 24;
constexpr uint32_t kTagGraphicString = 25;
constexpr uint32_t kTagVisibleString = 26;
constexpr uint32_t kTagGeneralString = 27;
constexpr uint32_t kTagUniversalString = 28;
constexpr uint32_t kTagBmpString = 30;

// The current element's content as a typed value, by its tag number; the caller has checked
// that the class is universal. Kinds written: 1 NULL; 2 BOOLEAN; 6 INTEGER and ENUMERATED of
// 1 to 8 octets; 4103 longer ones, OCTET STRING and BIT STRING (bit n of the string is bit
// n mod 8 of byte n div 8); 14 OBJECT IDENTIFIER (dotted text) and the 8-bit string types
// (octets as they stand); 15 UTF8String and BMPString; 12 UTCTime and GeneralizedTime.
// A constructed OCTET STRING must be made of primitive OCTET STRING segments closed by an
// end-of-contents element (the indefinite-length form). Errors: tova::eInvalidState (no
// current element), tova::eInvalidSize, tova::eNotSupported, tova::eNotImplemented
// (constructed text types), tova::eInvalidArgument (malformed UTF-8), tova::eNotFound (a
// constructed OCTET STRING without end-of-contents) and the header errors of its segments.
// On a failure the out value is left as it was.
result_code_t ConvertPrimitive(const Reader& reader, tova::types::variant_t& value);

}  // namespace asn1
}  // namespace mardel
}  // namespace ostrel

#endif  // SOURCE_COMPONENT_SSL_DETAIL_BER_VALUES_H_
