/*
 * Stores the result code as a property in the exception's context instead of a member.
 */
#include "tova/rtl/error_handling/result_code_exception.h"

#include "tova/rtl/error_handling/properties.h"

namespace tova {

ResultCodeException::ResultCodeException(source_location location, result_code_t result,
                                         string16_t&& message)
    : ExceptionBase(location, std::move(message)) {
  // Runs after the base constructor, which must already have created the context.
  detail::SetResultProperty(context().properties, result);
}

ResultCodeException::ResultCodeException(source_location location) noexcept
    : ExceptionBase(location) {}

}  // namespace tova
