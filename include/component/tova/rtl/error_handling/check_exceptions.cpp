/*
 * Fills in the two failed-check exceptions, converting a narrow text to UTF-16 for one and storing
 * message and result in the context for the other.
 */
#include "tova/rtl/error_handling/check_exceptions.h"

#include "tova/rtl/error_handling/properties.h"
#include "tova/rtl/utf16_conversion.h"

namespace tova {

// The conversion runs before the delegated constructor, so if it throws, no exception object has
// been built.
CheckFailedException::CheckFailedException(source_location location, const char* text)
    : CheckFailedException(location, text::ConvertToUtf16(text)) {}

CheckResultFailedException::CheckResultFailedException(source_location location,
                                                       basic_string_view message,
                                                       const result_code_t& result)
    : ExceptionBase(location) {
  detail::exception_context& context = this->context();
  context.message.assign(message.data(), message.size());
  detail::SetResultProperty(context.properties, result);
}

}  // namespace tova
