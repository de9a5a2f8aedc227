// The folded 128-bit product of two words, the mixing step of the module's fast text hashes.
// Pure function; any thread.
#ifndef UTILS_MULTIPLY_XOR_H_
#define UTILS_MULTIPLY_XOR_H_

#include <cstdint>

namespace utils {

// The high and low halves of x * y (128 bits), xor-ed.
inline std::uint64_t MultiplyXor(std::uint64_t x, std::uint64_t y) {
  const unsigned __int128 product = static_cast<unsigned __int128>(x) * y;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

}  // namespace utils

#endif  // UTILS_MULTIPLY_XOR_H_
