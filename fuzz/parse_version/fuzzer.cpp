// The input is a version text in a buffer of exactly its size (no terminator). An accepted
// text prints back to a text that parses to the same version; a rejected one gives
// "Can't parse version" with the whole text, nested over one of the two field failures.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string_view>

#include "tova/rtl/basic_string.h"
#include "tova/rtl/error_handling/exception.h"
#include "tova/rtl/error_handling/properties.h"
#include "version/source/version.h"

namespace {

std::string_view MessageOf(const tova::exception& e) {
  const tova::detail::exception_context* context = e.existing_context();
  return context == nullptr ? std::string_view() : context->message.view();
}

void CheckFailure(const tova::exception& outer, std::string_view text) {
  if (MessageOf(outer) != "Can't parse version" || outer.line() != 71) abort();
  const tova::detail::PropertyValue* value = tova::detail::FindProperty(outer, "tova.version");
  if (value == nullptr || value->kind != 7 || value->value == nullptr) abort();
  if (static_cast<const tova::string8_t*>(value->value)->view() != text) abort();
  const auto* nested = dynamic_cast<const std::nested_exception*>(&outer);
  if (nested == nullptr || nested->nested_ptr() == nullptr) abort();
  try {
    nested->rethrow_nested();
  } catch (const tova::exception& inner) {
    const std::string_view message = MessageOf(inner);
    if (!(inner.line() == 44 && message == "Can't split string") &&
        !(inner.line() == 54 && message == "Can't parse number")) {
      abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char* buffer = static_cast<char*>(std::malloc(size == 0 ? 1 : size));
  if (size != 0) std::memcpy(buffer, data, size);
  const std::string_view text(buffer, size);
  try {
    const tova::version::Version version = tova::version::ParseVersion(text);
    const tova::detail::SmallString47 printed = tova::version::FormatVersion(version);
    if (!printed.is_inline() || printed.size() > 43) abort();
    if (!(tova::version::ParseVersion(printed.view()) == version)) abort();
    if (version < version) abort();
  } catch (const tova::exception& e) {
    CheckFailure(e, text);
  }
  std::free(buffer);
  return 0;
}
