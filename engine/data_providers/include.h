// phishing::data_providers::Include: the inclusion provider. A looked-up text matches every
// stored string that occurs in it; the answer holds one item per such string, in the order the
// strings are iterated in the store, and only the first of them with firstMatchOnly 1. Filled
// on one thread while the databases load; then searched by any number of threads at once (the
// first lookup builds the substring automaton, under a lock).
#ifndef ENGINE_DATA_PROVIDERS_INCLUDE_H_
#define ENGINE_DATA_PROVIDERS_INCLUDE_H_

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data_providers/data_provider.h"
#include "engine/data_providers/string_tries.h"
#include "engine/data_providers/substring_automaton.h"

namespace phishing {
namespace data_providers {

class Include : public IDataProvider {
 public:
  Include() = default;

  // Throws std::length_error "Key is too long." for a value beyond 65534 bytes.
  void Add(const Item& item) override;
  // Throws std::runtime_error "Cannot update: item is not exists: " + value for a new value.
  void Update(const Item& item) override;
  bool Find(std::string_view text, uint32_t firstMatchOnly, std::list<Item>& out) const override;

 private:
  // The stored strings in iteration order, and the automaton over them.
  struct Index {
    std::vector<std::string> strings;
    SubstringAutomaton automaton;
    explicit Index(std::vector<std::string> s) : strings(std::move(s)), automaton(strings) {}
  };

  const Index& GetIndex() const;

  StringTries m_tries;
  mutable std::mutex m_indexMutex;
  mutable std::unique_ptr<const Index> m_index;
  mutable std::atomic<bool> m_indexBuilt{false};
};

}  // namespace data_providers
}  // namespace phishing

#endif  // ENGINE_DATA_PROVIDERS_INCLUDE_H_
