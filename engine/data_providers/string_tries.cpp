#include "engine/data_providers/string_tries.h"

#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "utils/message_builder.h"

namespace phishing {
namespace data_providers {
namespace {

using tsl::detail_htrie_hash::value_list;

// Each text as an owned array of its bytes and one NUL byte.
value_list MakeValueList(const std::vector<std::string>& texts) {
  value_list list;
  list.reserve(texts.size());
  for (const std::string& text : texts) {
    std::unique_ptr<char[]> array(new char[text.size() + 1]);
    std::memcpy(array.get(), text.data(), text.size());
    array[text.size()] = '\0';
    list.push_back(std::move(array));
  }
  return list;
}

std::vector<std::string> ReadValueList(const value_list& list) {
  std::vector<std::string> texts;
  texts.reserve(list.size());
  for (const auto& array : list) texts.emplace_back(array.get());
  return texts;
}

}  // namespace

StringTries::StringTries(float maxLoadFactor)
    : m_maxLoadFactor(maxLoadFactor),
      keys(maxLoadFactor, kBurstThreshold),
      silentKeys(maxLoadFactor, kBurstThreshold) {}

void StringTries::Add(std::string_view key, const IDataProvider::Item& item) {
  keys.insert(key);
  if (item.silent) silentKeys.insert(key);
  for (const auto& [id, texts] : item.extraFields) {
    FieldMap(id).insert(key, MakeValueList(texts));  // an existing list stays
  }
}

void StringTries::Update(std::string_view key, const IDataProvider::Item& item) {
  if (!Contains(key)) {
    throw std::runtime_error(
        MessageBuilder().Append("Cannot update: item is not exists: ").Append(item.value).Text());
  }
  if (item.silent) silentKeys.insert(key);
  for (const auto& [id, texts] : item.extraFields) {
    FieldMap(id).access(key) = MakeValueList(texts);
  }
}

IDataProvider::Item StringTries::MakeItem(std::string_view key) const {
  IDataProvider::Item item;
  item.value.assign(key.data(), key.size());
  item.silent = silentKeys.find(key) != silentKeys.end();
  for (const compiler::extra_fields::Mapping& field :
       compiler::extra_fields::GetRegistry().mappings) {
    const auto map = fieldValues.find(field.id);
    if (map == fieldValues.end()) continue;
    const auto found = map->second.find(key);
    if (found == map->second.end()) continue;
    item.extraFields.emplace(field.id, ReadValueList(found.value()));
  }
  return item;
}

tsl::detail_htrie_hash::string_map& StringTries::FieldMap(ExtraFieldID id) {
  return fieldValues.try_emplace(id, m_maxLoadFactor, kBurstThreshold).first->second;
}

}  // namespace data_providers
}  // namespace phishing
