// tova::ResultCodeException: a framework exception whose result code is its "tova.result"
// property, and tova::SystemException, its form for operating-system failures. Both serve as
// bases and as the classes the host boundary catches; neither is thrown as itself. Threading
// and failure rules as for tova::exception (exception.h).
#ifndef TOVA_RTL_ERROR_HANDLING_RESULT_CODE_EXCEPTION_H_
#define TOVA_RTL_ERROR_HANDLING_RESULT_CODE_EXCEPTION_H_

#include "host_api/tova/types.h"
#include "tova/rtl/basic_string.h"
#include "tova/rtl/error_handling/exception.h"

namespace tova {

class ResultCodeException : public ExceptionBase<ResultCodeException, Exception> {
 public:
  // Takes `message` over as the description (Exception's rule: the caller's string is left
  // empty and usable), creates the context with an empty message and sets "tova.result".
  ResultCodeException(source_location location, result_code_t result, string16_t&& message);
  ResultCodeException(const ResultCodeException& other) = default;
  ResultCodeException(ResultCodeException&& other) noexcept = default;
  ~ResultCodeException() override = default;

  // The description followed by the result code and its name.
  string16_t GetDescription() const override;

 protected:
  // Location only: empty description without allocator, no context, no result.
  explicit ResultCodeException(source_location location) noexcept;
};

class SystemException : public ExceptionBase<SystemException, ResultCodeException> {
 public:
  // As the ResultCodeException constructor.
  SystemException(source_location location, result_code_t result, string16_t&& message)
      : ExceptionBase(location, result, std::move(message)) {}
};

}  // namespace tova

#endif  // TOVA_RTL_ERROR_HANDLING_RESULT_CODE_EXCEPTION_H_
