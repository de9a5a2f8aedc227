// Small text helpers of the framework: bytes to lower-case hexadecimal text and the search
// for the first non-digit. Pure functions; callable from any thread.
#ifndef TOVA_RTL_TEXT_H_
#define TOVA_RTL_TEXT_H_

#include <cstdint>
#include <string>

namespace tova {
namespace text {

// Two characters of "0123456789abcdef" per byte, high half-byte first. Throws std::bad_alloc.
std::string BytesToHex(const uint8_t* begin, const uint8_t* end);

// First position in [begin, end) whose byte is not '0'..'9'; end when there is none.
inline const char* FindFirstNonDigit(const char* begin, const char* end) {
  while (begin != end && *begin >= '0' && *begin <= '9') ++begin;
  return begin;
}

}  // namespace text
}  // namespace tova

#endif  // TOVA_RTL_TEXT_H_
