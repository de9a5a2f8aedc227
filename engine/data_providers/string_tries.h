// phishing::data_providers::StringTries: the stores behind the string-keyed providers (exact
// strings, inclusion, domains): every key ever added, the keys added or updated as silent, and
// per extra field a map from key to that field's texts. Keys are byte strings of at most 65534
// bytes; nothing is ever removed. Filled on one thread while the databases load; afterwards only
// read, by any number of threads at once.
#ifndef ENGINE_DATA_PROVIDERS_STRING_TRIES_H_
#define ENGINE_DATA_PROVIDERS_STRING_TRIES_H_

#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/compiler/extra_fields.h"
#include "engine/data_providers/data_provider.h"
#include "engine/data_providers/hat_trie/htrie_hash.h"

namespace phishing {
namespace data_providers {

class StringTries {
 public:
  static constexpr float kDefaultMaxLoadFactor = 8.0f;
  static constexpr size_t kBurstThreshold = 16384;

  // Every trie, the field maps included, is made with `maxLoadFactor`.
  explicit StringTries(float maxLoadFactor = kDefaultMaxLoadFactor);

  StringTries(const StringTries&) = delete;
  StringTries& operator=(const StringTries&) = delete;

  // Stores `key` with the item's flag and extra fields. A repeated key never clears the flag
  // and keeps the texts of the fields it already has; only new fields are added. Throws
  // std::length_error "Key is too long." beyond 65534 bytes, storing nothing.
  void Add(std::string_view key, const IDataProvider::Item& item);

  // Sets the flag of a stored key when the item's is true and replaces the texts of the
  // fields the item carries. Throws std::runtime_error "Cannot update: item is not exists: "
  // followed by item.value when `key` is not stored; nothing changes then.
  void Update(std::string_view key, const IDataProvider::Item& item);

  bool Contains(std::string_view key) const { return keys.find(key) != keys.end(); }

  // The answer for a stored key: value `key`, its flag, and its extra fields (ids in registry
  // order, each text up to its first NUL byte).
  IDataProvider::Item MakeItem(std::string_view key) const;

  // Every stored key, for providers that scan them.
  const tsl::detail_htrie_hash::string_set& Keys() const { return keys; }

 private:
  // The map of one extra field, made on first use.
  tsl::detail_htrie_hash::string_map& FieldMap(ExtraFieldID id);

  float m_maxLoadFactor;
  tsl::detail_htrie_hash::string_set keys;
  tsl::detail_htrie_hash::string_set silentKeys;
  std::unordered_map<ExtraFieldID, tsl::detail_htrie_hash::string_map> fieldValues;
};

}  // namespace data_providers
}  // namespace phishing

#endif  // ENGINE_DATA_PROVIDERS_STRING_TRIES_H_
