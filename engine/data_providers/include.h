// phishing::data_providers::Include: the inclusion provider. A looked-up text matches every
// stored string that occurs in it; the answer holds one item per such string, in the order the
// strings are iterated in the store, and only the first of them with firstMatchOnly 1. Filled
// on one thread while the databases load, which ends by building one automaton shared by all
// inclusion providers of the database (Combine) and then what each provider's lookups read
// (PrepareLookups: its own automaton only when it shares none); then searched by any number of
// threads at once.
#ifndef ENGINE_DATA_PROVIDERS_INCLUDE_H_
#define ENGINE_DATA_PROVIDERS_INCLUDE_H_

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data_providers/combined_substrings.h"
#include "engine/data_providers/data_provider.h"
#include "engine/data_providers/lazy_index.h"
#include "engine/data_providers/lookup_memo.h"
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
  // As Find; a text scanned before in the same page check is answered from the session's memo.
  // A long text is scanned once for every provider of the shared automaton: the first of them
  // to read it keeps what each found in the memo.
  bool FindWithResources(std::string_view text, const ISessionResources* resources,
                         uint32_t firstMatchOnly, std::list<Item>& out) const override;
  void PrepareLookups() override;
  // Whether the automaton the lookups scan is built (the load builds it; so does a first
  // lookup without that).
  bool IndexBuilt() const { return m_combined != nullptr || m_automaton.Built(); }

  // Builds one automaton over the strings of the non-empty providers of `includes`, when there
  // are at least two, and hands it to each of them in place of its own; a provider changed
  // afterwards (Add) drops it and scans alone again. Runs while the databases load.
  static void Combine(const std::vector<Include*>& includes);
  // Whether lookups go through a shared automaton.
  bool Combined() const { return m_combined != nullptr; }

 private:
  // The stored strings in iteration order, joined: string i ends at ends[i].
  struct Strings {
    std::string joined;
    std::vector<size_t> ends;

    std::string_view At(uint32_t i) const;
    std::vector<std::string_view> Views() const;
  };

  const Strings& GetStrings() const;
  const SubstringAutomaton& GetAutomaton() const;
  bool Answer(std::string_view text, uint32_t firstMatchOnly, LookupMemo* memo,
              std::list<Item>& out) const;

  StringTries m_tries;
  LazyIndex<Strings> m_strings;
  // This provider's own automaton over m_strings, built only while it shares none.
  LazyIndex<SubstringAutomaton> m_automaton;
  // The shared automaton built over this provider's present strings, and the member it knows
  // this provider as; null when there is none.
  std::shared_ptr<const CombinedSubstrings> m_combined;
  uint32_t m_member = 0;
};

}  // namespace data_providers
}  // namespace phishing

#endif  // ENGINE_DATA_PROVIDERS_INCLUDE_H_
