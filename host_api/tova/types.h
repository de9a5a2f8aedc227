// Basic types of the host's component framework: result codes, interface ids.
// Header-only; usable from any thread.
#ifndef HOST_API_TOVA_TYPES_H_
#define HOST_API_TOVA_TYPES_H_

#include <cstddef>
#include <cstdint>

namespace tova {

// 32-bit signed result code: 0 and 1 are successes, every failure is negative.
using result_code_t = int32_t;
// 32-bit interface id answered by QueryInterface.
using iid_t = uint32_t;
// 32-bit class id handed to tovaGetObjectFactory.
using clsid_t = uint32_t;

namespace types {
template <typename CharT>
class basic_string_t;
template <typename T>
class vector_t;
}  // namespace types

using string8_t = types::basic_string_t<char>;
using string16_t = types::basic_string_t<char16_t>;

}  // namespace tova

#endif  // HOST_API_TOVA_TYPES_H_
