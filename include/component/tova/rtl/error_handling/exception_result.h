// The result code that a framework exception stands for, read from its properties: "tova.result"
// first, then the errno value "os.result", then the loader text "os.module_result". Only reads
// the exception's shared context: never throws, never allocates, any thread holding it.
#ifndef TOVA_RTL_ERROR_HANDLING_EXCEPTION_RESULT_H_
#define TOVA_RTL_ERROR_HANDLING_EXCEPTION_RESULT_H_

#include "host_api/tova/types.h"
#include "tova/rtl/error_handling/exception.h"

namespace tova {

// The code the properties give; may be a success. eExceptionHasNoResultCode when none does.
// A property counts only with its kind (20, 21, 7 in that order) and a value block.
result_code_t GetExceptionResult(const exception& e) noexcept;

namespace detail {

// The code for "os.module_result": none: eExceptionHasNoResultCode; empty text: sOk;
// "undefined symbol:..." : eSymbolNotFound; any other text: eUnspecifiedPlatformError.
result_code_t ModuleResultToResult(const exception& e) noexcept;

// The result for an errno value: the fixed table, 0x80060000 + errno for other values up to
// 65534, eSymbolNotFound for 65535, eUnspecifiedPlatformError above or below.
result_code_t ErrnoToResult(int32_t error) noexcept;

}  // namespace detail
}  // namespace tova

#endif  // TOVA_RTL_ERROR_HANDLING_EXCEPTION_RESULT_H_
