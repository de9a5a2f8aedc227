/*
 * Hashes a key made of two texts: each is hashed by itself in 8-byte words, then the two results
 * are mixed into one.
 */
#include "engine/data_providers/data_provider_key.h"

#include "utils/multiply_xor.h"

namespace phishing {
namespace data_providers {
namespace {

using ::utils::MultiplyXor;

constexpr std::uint64_t kStep = 0x9e3779b97f4a7c15ULL;
constexpr std::uint64_t kMultiplier = 0xdf442d22ce4859b9ULL;

std::uint64_t ReadLittle(const unsigned char* p, std::size_t width) {
  std::uint64_t value = 0;
  // Shifting bytes together makes the value independent of the machine's byte order and of
  // alignment.
  for (std::size_t i = width; i-- > 0;) value = (value << 8) | p[i];
  return value;
}

}  // namespace

std::uint64_t HashBytes(std::string_view bytes) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size();
  std::uint64_t w = MultiplyXor(kStep, kMultiplier);
  // Starting from the length separates texts whose tails read alike, such as "a" and "a" followed
  // by a zero byte.
  std::uint64_t h = w ^ n;
  for (; n >= 8; n -= 8, p += 8) {
    w += kStep;
    h ^= MultiplyXor(ReadLittle(p, 8) + w, kMultiplier);
  }
  // The last 0 to 7 bytes, read as possibly overlapping words.
  std::uint64_t tail = 0;
  if (n >= 4) {
    // For n = 6 the upper word holds bytes 2 to 5, shifted by 16 bits; bytes 2 and 3 overlap in
    // place, so the OR leaves them unchanged.
    tail = (ReadLittle(p + n - 4, 4) << ((n - 4) * 8)) | ReadLittle(p, 4);
  } else if (n >= 1) {
    // The indexes x1, x2 are 0, 0 for one byte, 0, 1 for two and 2, 1 for three, never past the
    // end.
    const std::size_t x1 = (n - 1) & 2;
    const std::size_t x2 = n >> 1;
    tail = (std::uint64_t{p[x1]} << (x1 * 8)) | (std::uint64_t{p[x2]} << (x2 * 8)) | p[0];
  }
  w += kStep;
  h ^= MultiplyXor(tail + w, kMultiplier);
  return MultiplyXor(h + w, kMultiplier);
}

std::uint64_t HashCombine(std::uint64_t seed, std::uint64_t value) noexcept {
  std::uint64_t x = seed + 0x9e3779b9ULL + value;
  x ^= x >> 32;
  x *= 0xe9846af9b1a615dULL;
  x ^= x >> 32;
  x *= 0xe9846af9b1a615dULL;
  x ^= x >> 28;
  return x;
}

}  // namespace data_providers

std::size_t DataProviderKey::Hash::operator()(const DataProviderKey& key) const noexcept {
  return static_cast<std::size_t>(data_providers::HashCombine(
      data_providers::HashBytes(key.name), data_providers::HashBytes(key.check)));
}

}  // namespace phishing
