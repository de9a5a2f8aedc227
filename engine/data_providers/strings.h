// phishing::data_providers::Strings: the exact-string provider. A looked-up text matches a
// stored value that equals it byte for byte; at most one item is answered. Filled on one thread
// while the databases load, then searched by any number of threads at once.
#ifndef ENGINE_DATA_PROVIDERS_STRINGS_H_
#define ENGINE_DATA_PROVIDERS_STRINGS_H_

#include <list>
#include <string_view>

#include "engine/data_providers/data_provider.h"
#include "engine/data_providers/string_tries.h"

namespace phishing {
namespace data_providers {

class Strings : public IDataProvider {
 public:
  Strings() = default;

  // Throws std::length_error "Key is too long." for a value beyond 65534 bytes.
  void Add(const Item& item) override;
  // Throws std::runtime_error "Cannot update: item is not exists: " + value for a new value.
  void Update(const Item& item) override;
  // firstMatchOnly is not used: at most one value equals the text.
  bool Find(std::string_view text, uint32_t firstMatchOnly, std::list<Item>& out) const override;

 private:
  StringTries m_tries;
  // Bytes of the longest stored value: a longer text (a whole page, say) equals none and is
  // not looked up.
  size_t m_longest = 0;
};

}  // namespace data_providers
}  // namespace phishing

#endif  // ENGINE_DATA_PROVIDERS_STRINGS_H_
