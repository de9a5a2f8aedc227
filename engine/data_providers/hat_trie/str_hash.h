// tsl::ah::str_hash: the byte-string hash of the string tries, the standard library's string
// hash (same function and seed), so that bucket order matches std::hash<std::string_view>.
// Stateless; callable from any thread.
#ifndef ENGINE_DATA_PROVIDERS_HAT_TRIE_STR_HASH_H_
#define ENGINE_DATA_PROVIDERS_HAT_TRIE_STR_HASH_H_

#include <cstddef>
#include <functional>

namespace tsl {
namespace ah {

template <class CharT>
struct str_hash {
  static constexpr std::size_t kSeed = 0xc70f6907UL;

  std::size_t operator()(const CharT* key, std::size_t key_size) const {
    return std::_Hash_bytes(key, key_size * sizeof(CharT), kSeed);
  }
};

}  // namespace ah
}  // namespace tsl

#endif  // ENGINE_DATA_PROVIDERS_HAT_TRIE_STR_HASH_H_
