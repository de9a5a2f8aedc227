// phishing::DataProviderKey: the (provider name, check name) pair under which the directory
// keeps one provider, compared byte for byte, and its hash for the provider map. Plain values;
// any thread.
#ifndef ENGINE_DATA_PROVIDERS_DATA_PROVIDER_KEY_H_
#define ENGINE_DATA_PROVIDERS_DATA_PROVIDER_KEY_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace phishing {

struct DataProviderKey {
  std::string name;   // provider name, such as "trusted_domains"
  std::string check;  // check name, such as "domainL2"

  bool operator==(const DataProviderKey& other) const {
    return name == other.name && check == other.check;
  }
  bool operator!=(const DataProviderKey& other) const { return !(*this == other); }

  // Hash of the name combined with the hash of the check.
  struct Hash {
    std::size_t operator()(const DataProviderKey& key) const noexcept;
  };
};

namespace data_providers {

// 64-bit multiply-xor hash of a byte string (seed 0).
std::uint64_t HashBytes(std::string_view bytes) noexcept;

// Folds `value` into `seed`: (seed + 0x9e3779b9 + value), then a 64-bit xor-shift-multiply mix.
std::uint64_t HashCombine(std::uint64_t seed, std::uint64_t value) noexcept;

}  // namespace data_providers
}  // namespace phishing

#endif  // ENGINE_DATA_PROVIDERS_DATA_PROVIDER_KEY_H_
