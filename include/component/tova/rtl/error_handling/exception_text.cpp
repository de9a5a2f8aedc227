// The UTF-16 descriptions of the exception tree.
#include <cinttypes>
#include <cstdio>

#include "tova/rtl/error_handling/exception.h"
#include "tova/rtl/error_handling/exception_result.h"
#include "tova/rtl/error_handling/result_code_exception.h"
#include "tova/rtl/result_codes.h"

namespace tova {

string16_t Exception::GetDescription() const { return string16_t(m_description); }

string16_t ResultCodeException::GetDescription() const {
  // The code is read from the properties on each call, so a result set after construction shows up
  // in the text.
  const result_code_t code = GetExceptionResult(*this);
  const basic_string_view name = GetResultName(code);
  char digits[16];
  const int length =
      std::snprintf(digits, sizeof(digits), "0x%08" PRIx32 " (", static_cast<uint32_t>(code));
  const size_t digitCount = length > 0 ? static_cast<size_t>(length) : 0;

  // One buffer for the whole text: "<description>: 0x........ (<name>)".
  const string16_t& own = description();
  string16_t text(own.allocator());
  // The 2 is for the ": " separator and the 1 for the closing parenthesis; digitCount is 12, as in
  // "0x80060005 (".
  text.reserve(own.size() + 2 + digitCount + name.size() + 1);
  text.append(own.data(), own.size());
  if (!text.empty()) text.append(u": ", 2);
  for (size_t i = 0; i < digitCount; ++i) text.push_back(static_cast<char16_t>(digits[i]));
  // Going through unsigned char keeps a byte such as 0xE9 at 0x00E9; a signed char would be
  // extended to 0xFFE9.
  for (const char c : name) text.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  text.push_back(u')');
  return text;
}

}  // namespace tova
