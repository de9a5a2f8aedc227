// The text form of exception properties in the what() text: key, "=" and the value by its
// kind. Writers append to the caller's target; any thread, one target at a time. UTF-16
// values and the fill follow the current LC_CTYPE locale.
#ifndef TOVA_RTL_ERROR_HANDLING_PROPERTY_WRITER_H_
#define TOVA_RTL_ERROR_HANDLING_PROPERTY_WRITER_H_

#include "tova/rtl/error_handling/properties.h"
#include "tova/rtl/format.h"
#include "tova/rtl/small_string.h"

namespace tova {
namespace format {

// For every property in list order: "\n" and the property as WritePropertyValue writes it.
void WritePropertyList(detail::SmallString& target, const FormatSpec& spec,
                       const detail::PropertyList& list);

// Key, "=" and the value, written from a temporary copy of the record (the stored record is
// not touched): narrow texts as they are, UTF-16 texts unit by unit (cut at the first unit
// without a one-byte form), 32- and 64-bit integers as "0x" and 8 or 16 zero-filled
// lower-case hexadecimal digits, other kinds as "<typeid=" kind ">". Throws std::bad_alloc.
void WritePropertyValue(detail::SmallString& target, const FormatSpec& spec,
                        const detail::PropertyRecord& property);

}  // namespace format
}  // namespace tova

#endif  // TOVA_RTL_ERROR_HANDLING_PROPERTY_WRITER_H_
