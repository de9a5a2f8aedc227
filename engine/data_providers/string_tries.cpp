/*
 * Spreads each item over several tries that share its key: one holds every key, one the keys
 * marked silent, and one per extra field id the texts. MakeItem gathers these back into an item.
 * Add keeps a field list already stored, whereas Update overwrites it; neither clears a silent
 * mark.
 */
#include "engine/data_providers/string_tries.h"

#include "engine/data_providers/owned_texts.h"
#include "engine/data_providers/provider_errors.h"

namespace phishing {
namespace data_providers {

StringTries::StringTries(float maxLoadFactor)
    : m_maxLoadFactor(maxLoadFactor),
      keys(maxLoadFactor, kBurstThreshold),
      silentKeys(maxLoadFactor, kBurstThreshold) {}

void StringTries::Add(std::string_view key, const IDataProvider::Item& item) {
  keys.insert(key);
  if (item.silent) silentKeys.insert(key);
  for (const auto& [id, texts] : item.extraFields) {
    FieldMap(id).insert(key, ToOwnedTexts(texts));  // an existing list stays
  }
}

void StringTries::Update(std::string_view key, const IDataProvider::Item& item) {
  if (!Contains(key)) ThrowItemNotExists(item.value);
  if (item.silent) silentKeys.insert(key);
  for (const auto& [id, texts] : item.extraFields) {
    // Assigning replaces the field's whole list; fields the item does not carry keep their texts.
    FieldMap(id).access(key) = ToOwnedTexts(texts);
  }
}

IDataProvider::Item StringTries::MakeItem(std::string_view key) const {
  IDataProvider::Item item;
  item.value.assign(key.data(), key.size());
  item.silent = silentKeys.find(key) != silentKeys.end();
  for (const compiler::extra_fields::Mapping& field :
       compiler::extra_fields::GetRegistry().mappings) {
    // The lookup does not go through FieldMap, which would create a map for an id not yet stored
    // and cannot be called on a const object.
    const auto map = fieldValues.find(field.id);
    if (map == fieldValues.end()) continue;
    const auto found = map->second.find(key);
    if (found == map->second.end()) continue;
    item.extraFields.emplace(field.id, FromOwnedTexts(found.value()));
  }
  return item;
}

tsl::detail_htrie_hash::string_map& StringTries::FieldMap(ExtraFieldID id) {
  return fieldValues.try_emplace(id, m_maxLoadFactor, kBurstThreshold).first->second;
}

}  // namespace data_providers
}  // namespace phishing
