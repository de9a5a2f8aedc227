// UTCTime and GeneralizedTime elements to the framework's date-time value (100-ns intervals
// since 1601-01-01 00:00:00 UTC). Accepts optional seconds, a fraction, "Z", "+hhmm" and
// "-hhmm" offsets, and local time without a zone, read in the process's time zone. Returns
// result codes; throws tova::datetime::TimeSystemError when the calendar conversion fails.
// Local times depend on the process's time zone setting; the rest is pure computation.
#ifndef SOURCE_COMPONENT_SSL_DETAIL_BER_TIME_H_
#define SOURCE_COMPONENT_SSL_DETAIL_BER_TIME_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "source/component/ssl/detail/ber_reader.h"
#include "tova/rtl/variant.h"

namespace ostrel {
namespace mardel {
namespace asn1 {

// The reader's current element as a time of two-digit year (UTCTime, 00 to 49 meaning 2000
// to 2049) or, with `generalized`, of four-digit year; written as kind 12. Errors:
// tova::eInvalidState (no current element), tova::eNotImplemented (constructed),
// tova::eBufferTooSmall (a field cut short, nothing after the minutes or after "."),
// tova::eInvalidArgument (a non-digit in a field, month 00, a bad character after a
// fraction). On a failure the out value is left as it was.
result_code_t ParseTime(const Reader& reader, bool generalized, tova::types::variant_t& value);

// Reads exactly `count` decimal digits from the front of `cursor` and moves past them.
// tova::eBufferTooSmall when fewer characters are left, tova::eInvalidArgument for a
// non-digit; the cursor is then unchanged.
result_code_t ReadDecimal(std::string_view& cursor, size_t count, uint32_t& number) noexcept;

}  // namespace asn1
}  // namespace mardel
}  // namespace ostrel

#endif  // SOURCE_COMPONENT_SSL_DETAIL_BER_TIME_H_
