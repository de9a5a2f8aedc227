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
  string16_t text = Exception::GetDescription();
  if (!text.empty()) text.append(u": ", 2);
  const result_code_t code = GetExceptionResult(*this);
  char digits[16];
  std::snprintf(digits, sizeof(digits), "0x%08" PRIx32 " (", static_cast<uint32_t>(code));
  for (const char* p = digits; *p != '\0'; ++p) text.push_back(static_cast<char16_t>(*p));
  for (const char c : GetResultName(code)) {
    text.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  }
  text.push_back(u')');
  return text;
}

}  // namespace tova
