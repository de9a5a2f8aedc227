// phishing::data_providers::Domains: the domain provider. Host names are stored with their
// bytes reversed, so names that end alike share their trie path, and are looked up whole: no
// parent walk, no label splitting, no case folding. It holds the trusted domains and the public
// suffixes that utils/public_suffix.h reads. Filled on one thread while the databases load,
// then searched by any number of threads at once.
#ifndef ENGINE_DATA_PROVIDERS_DOMAINS_H_
#define ENGINE_DATA_PROVIDERS_DOMAINS_H_

#include <list>
#include <string_view>

#include "engine/data_providers/data_provider.h"
#include "engine/data_providers/string_tries.h"

namespace phishing {
namespace data_providers {

class Domains : public IDataProvider {
 public:
  static constexpr float kMaxLoadFactor = 32.0f;

  Domains();

  // Throws std::length_error "Key is too long." for a name beyond 65534 bytes.
  void Add(const Item& item) override;
  // Throws std::runtime_error "Cannot update: item is not exists: " + the name as given.
  void Update(const Item& item) override;
  // The answer's value is the name in normal order; firstMatchOnly is not used.
  bool Find(std::string_view text, uint32_t firstMatchOnly, std::list<Item>& out) const override;

 private:
  StringTries m_tries;
};

}  // namespace data_providers
}  // namespace phishing

#endif  // ENGINE_DATA_PROVIDERS_DOMAINS_H_
