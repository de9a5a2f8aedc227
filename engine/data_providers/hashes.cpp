/*
 * Keeps digests in one ordered set and their silent flags and field texts in side tables keyed by
 * the same digest. Each operation first converts its input to a digest, which rejects a wrong
 * length before the tables are touched.
 */
#include "engine/data_providers/hashes.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "engine/compiler/extra_fields.h"
#include "engine/data_providers/provider_errors.h"
#include "utils/message_builder.h"

namespace phishing {
namespace data_providers {
namespace {

Hashes::Digest ToDigest(std::string_view bytes) {
  // The copy below reads a full 32 bytes, so a shorter value must be stopped here.
  if (bytes.size() != Hashes::kDigestSize) {
    throw std::runtime_error(MessageBuilder()
                                 .Append("Incorrect hash size: ")
                                 .AppendNumber(static_cast<uint64_t>(bytes.size()))
                                 .TakeText());
  }
  Hashes::Digest digest;
  std::memcpy(digest.data(), bytes.data(), digest.size());
  return digest;
}

}  // namespace

void Hashes::Add(const Item& item) {
  const Digest digest = ToDigest(item.value);
  keys.insert(digest);
  Store(digest, item);
}

void Hashes::Update(const Item& item) {
  const Digest digest = ToDigest(item.value);
  // Checked before Store, which would otherwise leave a flag or texts for a digest that has no
  // key.
  if (keys.count(digest) == 0) ThrowItemNotExists(item.value);
  Store(digest, item);
}

void Hashes::Store(const Digest& digest, const Item& item) {
  // An item with silent false leaves an earlier flag set, and fields it lacks keep their old
  // texts.
  if (item.silent) silentKeys.insert(digest);
  for (const auto& [id, texts] : item.extraFields) fieldValues[id][digest] = ToOwnedTexts(texts);
}

bool Hashes::Find(std::string_view text, uint32_t, std::list<Item>& out) const {
  const Digest digest = ToDigest(text);
  if (keys.count(digest) == 0) return false;
  Item item;
  item.value.assign(text.data(), text.size());
  item.silent = silentKeys.count(digest) != 0;
  // Goes by the registry's field ids, so only texts of registered fields reach the answer.
  for (const compiler::extra_fields::Mapping& field :
       compiler::extra_fields::GetRegistry().mappings) {
    const auto map = fieldValues.find(field.id);
    if (map == fieldValues.end()) continue;
    const auto found = map->second.find(digest);
    if (found != map->second.end())
      item.extraFields.emplace(field.id, FromOwnedTexts(found->second));
  }
  out.push_back(std::move(item));
  return true;
}

}  // namespace data_providers
}  // namespace phishing
