/*
 * Writes each byte as two lower-case hexadecimal digits, so 0x3f 0x0a becomes "3f0a", reserving
 * the full length first.
 */
#include "tova/rtl/text.h"

namespace tova {
namespace text {

std::string BytesToHex(const uint8_t* begin, const uint8_t* end) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string result;
  result.reserve(2 * static_cast<size_t>(end - begin));
  for (; begin != end; ++begin) {
    result.push_back(kDigits[*begin >> 4]);
    result.push_back(kDigits[*begin & 0x0f]);
  }
  return result;
}

}  // namespace text
}  // namespace tova
