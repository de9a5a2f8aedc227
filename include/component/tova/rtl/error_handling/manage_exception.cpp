#include "tova/rtl/error_handling/manage_exception.h"

#include <exception>
#include <new>
#include <stdexcept>
#include <typeinfo>

#include "tova/rtl/basic_string.h"
#include "tova/rtl/error_handling/describe_exception.h"
#include "tova/rtl/error_handling/exception.h"
#include "tova/rtl/error_handling/exception_result.h"
#include "tova/rtl/error_handling/result_code_exception.h"
#include "tova/rtl/release_object.h"
#include "tova/rtl/result_codes.h"
#include "tova/trace/trace_record.h"
#include "tova/trace/trace_stream.h"

namespace tova {
namespace {

using trace::TraceStream;

void WriteWhat(TraceStream* stream, const char* text) noexcept {
  if (stream != nullptr) trace::WriteTraceString(*stream, text);
}

// The description with its location; a source file name that cannot be decoded gives the
// what() text instead, so nothing escapes.
void WriteDescription(TraceStream* stream, const Exception& e) noexcept {
  if (stream == nullptr) return;
  try {
    const string16_t text = DescribeExceptionWide(e);
    trace::WriteTraceWide(*stream, text);
  } catch (...) {
    trace::WriteTraceString(*stream, e.what());
  }
}

// A code from the properties; a success is not a result the boundary may give.
result_code_t FailureFrom(const tova::exception& e) noexcept {
  const result_code_t code = GetExceptionResult(e);
  return code < 0 ? code : eExceptionWithSuccessfulResultCode;
}

// Catches what `rethrow` throws by the catch table: writes the clause's text when there is
// a stream and returns the clause's code.
template <typename Rethrow>
result_code_t HandleOne(Rethrow rethrow, TraceStream* stream) noexcept {
  try {
    rethrow();
  } catch (const ResultCodeException& e) {
    WriteDescription(stream, e);
    return FailureFrom(e);
  } catch (const Exception& e) {
    WriteDescription(stream, e);
    return eExceptionHasNoResultCode;
  } catch (const tova::exception& e) {
    WriteWhat(stream, e.what());
    return FailureFrom(e);
  } catch (const std::bad_alloc& e) {
    WriteWhat(stream, e.what());
    return eOutOfMemory;
  } catch (const std::bad_cast& e) {
    WriteWhat(stream, e.what());
    return eBadCast;
  } catch (const std::length_error& e) {
    WriteWhat(stream, e.what());
    return eInvalidSize;
  } catch (const std::out_of_range& e) {
    WriteWhat(stream, e.what());
    return eOutOfRange;
  } catch (const std::invalid_argument& e) {
    WriteWhat(stream, e.what());
    return eInvalidArgument;
  } catch (const std::exception& e) {
    WriteWhat(stream, e.what());
    return eExceptionHasNoResultCode;
  } catch (...) {
    WriteWhat(stream, "unknown exception");
    return eUnknownException;
  }
  return eUnknownException;
}

// The cause nested in what `rethrow` throws, or null.
template <typename Rethrow>
std::exception_ptr NestedCause(Rethrow rethrow) noexcept {
  try {
    rethrow();
  } catch (const std::nested_exception& nested) {
    return nested.nested_ptr();
  } catch (...) {
  }
  return nullptr;
}

}  // namespace

result_code_t ManageException(ITracer* tracer, const char* message) noexcept {
  trace::TraceRecord record;
  TraceStream stream;
  TraceStream* out = nullptr;
  if (trace::BeginTraceRecord(record, tracer, trace::kLevelError) != nullptr) {
    trace::InitTraceStream(stream, record);
    out = &stream;
    if (message != nullptr) {
      trace::WriteTraceString(stream, message);
      trace::WriteTraceString(stream, " ", 1);
    }
  }

  result_code_t result = eNoCurrentException;
  if (std::current_exception() != nullptr) {
    // The outermost exception is the one being handled by our caller: `throw;` reaches it
    // without copying.
    auto rethrowCurrent = [] { throw; };
    result = HandleOne(rethrowCurrent, out);
    if (out != nullptr) {
      std::exception_ptr cause = NestedCause(rethrowCurrent);
      while (cause != nullptr) {
        auto rethrowCause = [&cause] { std::rethrow_exception(cause); };
        HandleOne(rethrowCause, out);
        cause = NestedCause(rethrowCause);
      }
    }
  }

  if (out != nullptr) trace::CommitTraceRecord(stream);
  return result;
}

result_code_t ManageExceptionWithLocator(IServiceLocator* locator, const char* message) noexcept {
  if (locator == nullptr) return ManageException(nullptr, nullptr);
  void* service = nullptr;
  const result_code_t lookup = locator->GetInterface(ITracer::IID, 0, &service);
  ITracer* tracer = static_cast<ITracer*>(service);
  const result_code_t result =
      lookup >= 0 ? ManageException(tracer, message) : ManageException(nullptr, nullptr);
  if (lookup >= 0 && tracer != nullptr) detail::ReleaseObject(tracer);  // only a tracer it obtained
  return result;
}

}  // namespace tova
