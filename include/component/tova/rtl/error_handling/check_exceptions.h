// The exceptions of failed checks: tova::CheckFailedException (a condition was false; a UTF-16
// description, no context, no result code) and tova::CheckResultFailedException (a call gave a
// failure code, kept in "tova.result"). Built at the check site and thrown at once; threading
// and failure rules as for tova::exception (exception.h).
#ifndef TOVA_RTL_ERROR_HANDLING_CHECK_EXCEPTIONS_H_
#define TOVA_RTL_ERROR_HANDLING_CHECK_EXCEPTIONS_H_

#include "host_api/tova/types.h"
#include "tova/rtl/basic_string.h"
#include "tova/rtl/basic_string_view.h"
#include "tova/rtl/error_handling/exception.h"
#include "tova/rtl/error_handling/result_code_exception.h"

namespace tova {

class CheckFailedException : public ExceptionBase<CheckFailedException, Exception> {
 public:
  // Takes `text` over as the description (Exception's rule); no context. Never allocates.
  CheckFailedException(source_location location, string16_t&& text) noexcept
      : ExceptionBase(location, std::move(text)) {}
  // Empty description.
  explicit CheckFailedException(source_location location) noexcept : ExceptionBase(location) {}
  // A narrow text decoded to UTF-16 in the current locale (null: empty). An undecodable text
  // throws std::bad_cast, exhausted memory std::bad_alloc.
  CheckFailedException(source_location location, const char* text);
};

class CheckResultFailedException
    : public ExceptionBase<CheckResultFailedException, ResultCodeException> {
 public:
  // Narrow form: `message` is the context's message, the description is empty (no allocator).
  CheckResultFailedException(source_location location, basic_string_view message,
                             const result_code_t& result);
  // UTF-16 form: exactly the ResultCodeException constructor (the text becomes the
  // description, the context message stays empty).
  CheckResultFailedException(source_location location, result_code_t result, string16_t&& message)
      : ExceptionBase(location, result, std::move(message)) {}
  // UTF-16 form with an empty description.
  CheckResultFailedException(source_location location, result_code_t result)
      : CheckResultFailedException(location, result, string16_t()) {}
};

}  // namespace tova

#endif  // TOVA_RTL_ERROR_HANDLING_CHECK_EXCEPTIONS_H_
