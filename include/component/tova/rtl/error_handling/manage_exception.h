// Conversion of the exception in flight into a result code at the host boundary. Called only
// from the catch-all of a host-facing method or class factory; never throws; any thread.
#ifndef TOVA_RTL_ERROR_HANDLING_MANAGE_EXCEPTION_H_
#define TOVA_RTL_ERROR_HANDLING_MANAGE_EXCEPTION_H_

#include "host_api/tova/iservice_locator.h"
#include "host_api/tova/itracer.h"

namespace tova {

// Traces the exception in flight (one level-300 record: `message` when given, then the texts of
// the exception and of every exception nested in it) and returns its result code; never a
// success code. A null tracer traces nothing.
result_code_t ManageException(ITracer* tracer, const char* message) noexcept;

// The same with the tracer taken from the locator (interface 0x6ef3329b, key 0); without a
// locator or tracer, ManageException(nullptr, nullptr).
result_code_t ManageExceptionWithLocator(IServiceLocator* locator, const char* message) noexcept;

}  // namespace tova

#endif  // TOVA_RTL_ERROR_HANDLING_MANAGE_EXCEPTION_H_
