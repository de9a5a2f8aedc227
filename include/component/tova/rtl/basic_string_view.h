// Narrow text view (pointer and length) used across the framework's interfaces.
// Header-only; usable from any thread.
#ifndef TOVA_RTL_BASIC_STRING_VIEW_H_
#define TOVA_RTL_BASIC_STRING_VIEW_H_

#include <string_view>

namespace tova {

using basic_string_view = std::string_view;

}  // namespace tova

#endif  // TOVA_RTL_BASIC_STRING_VIEW_H_
