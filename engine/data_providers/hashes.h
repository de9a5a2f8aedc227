// phishing::data_providers::Hashes: the provider of page digests. Values are raw 32-byte
// SHA-256 digests (decoded before they reach it); a looked-up text matches the digest equal to
// its 32 bytes. Filled on one thread while the databases load, then searched by any number of
// threads at once.
#ifndef ENGINE_DATA_PROVIDERS_HASHES_H_
#define ENGINE_DATA_PROVIDERS_HASHES_H_

#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>

#include "engine/data_providers/data_provider.h"
#include "engine/data_providers/owned_texts.h"

namespace phishing {
namespace data_providers {

class Hashes : public IDataProvider {
 public:
  static constexpr size_t kDigestSize = 32;
  using Digest = std::array<uint8_t, kDigestSize>;

  Hashes() = default;

  // Every operation throws std::runtime_error "Incorrect hash size: " + the length for a value
  // or text that is not 32 bytes long, changing nothing.

  // A repeated digest keeps its flag once set and takes the texts of every field it carries.
  void Add(const Item& item) override;
  // Throws std::runtime_error "Cannot update: item is not exists: " + the value's bytes for a
  // digest not stored.
  void Update(const Item& item) override;
  // firstMatchOnly is not used: at most one digest equals the text.
  bool Find(std::string_view text, uint32_t firstMatchOnly, std::list<Item>& out) const override;

 private:
  // Sets the flag when the item's is true and replaces the texts of the fields it carries.
  void Store(const Digest& digest, const Item& item);

  std::set<Digest> keys;
  std::set<Digest> silentKeys;
  std::unordered_map<ExtraFieldID, std::map<Digest, OwnedTexts>> fieldValues;
};

}  // namespace data_providers
}  // namespace phishing

#endif  // ENGINE_DATA_PROVIDERS_HASHES_H_
