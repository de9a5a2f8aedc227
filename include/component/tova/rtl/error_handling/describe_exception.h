// The UTF-16 description of a framework exception followed by its source location, as the
// host boundary traces it. Only reads the exception; any thread that holds it.
#ifndef TOVA_RTL_ERROR_HANDLING_DESCRIBE_EXCEPTION_H_
#define TOVA_RTL_ERROR_HANDLING_DESCRIBE_EXCEPTION_H_

#include "tova/rtl/basic_string.h"
#include "tova/rtl/error_handling/exception.h"

namespace tova {

// e.GetDescription(), ". At ", the source file, "(", the line, ") ". The result has no
// allocator. Out of memory gives an empty text; a source file that is not valid multibyte
// text in the current locale throws std::bad_cast.
string16_t DescribeExceptionWide(const Exception& e);

}  // namespace tova

#endif  // TOVA_RTL_ERROR_HANDLING_DESCRIBE_EXCEPTION_H_
