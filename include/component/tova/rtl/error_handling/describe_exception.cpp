/*
 * Joins an exception's description, source file and line into one UTF-16 text, converting the
 * narrow parts first.
 */
#include "tova/rtl/error_handling/describe_exception.h"

#include <cstdio>
#include <new>
#include <utility>

#include "tova/rtl/utf16_conversion.h"

namespace tova {

string16_t DescribeExceptionWide(const Exception& e) {
  try {
    string16_t description = e.GetDescription();
    const string16_t file = text::ConvertToUtf16(e.file());
    char number[64];
    std::snprintf(number, sizeof(number), "%d", static_cast<int>(e.line()));
    const char* const numberText = number;
    const string16_t line = text::ConvertToUtf16(numberText);

    // The result has no allocator: a description without one is taken over as it is.
    string16_t result;
    if (!description.allocator()) result = std::move(description);
    // Reserves the final length once: 5 for ". At ", 1 for "(" and 2 for ") ". A description of 10
    // not taken over, a file of 8 and a line of 2 give 28.
    result.reserve(result.size() + description.size() + 5 + file.size() + 1 + line.size() + 2);
    result.append(description.view());
    result.append(u". At ", 5);
    result.append(file.view());
    result.push_back(u'(');
    result.append(line.view());
    result.append(u") ", 2);
    return result;
  } catch (const std::bad_alloc&) {
    return string16_t();
  }
}

}  // namespace tova
