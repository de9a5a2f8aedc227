// phishing::data_providers::FuzzyStringsDataProvider finds stored strings that occur in a text
// approximately but not exactly: look-alikes of a brand or a keyword with a typing error, a
// swapped pair of letters or characters that only resemble the real ones. Each stored string has
// its own maximum number of errors (extra field max_errors). Texts are compared as code points
// after the settings' "lowercase" map, and after masking the exact occurrences of every stored
// key, the "unspoofing" map.
//
// Filled by Add and Update on one thread while the databases load; afterwards only Find runs,
// from any number of threads at once.
#ifndef ENGINE_DATA_PROVIDERS_FUZZY_STRINGS_DATA_PROVIDER_H_
#define ENGINE_DATA_PROVIDERS_FUZZY_STRINGS_DATA_PROVIDER_H_

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/data_providers/data_provider.h"
#include "engine/data_providers/fuzzy_search/fuzzy_searcher.h"
#include "engine/utf32_normalizer.h"

namespace phishing {
namespace data_providers {

class FuzzyStringsDataProvider : public IDataProvider {
 public:
  // The longest stored string, in code points: a searcher's trie grows with the square of it.
  static constexpr size_t kMaxLength = 256;

  // A null normaliser leaves texts unchanged.
  FuzzyStringsDataProvider(std::shared_ptr<IUtf32Normalizer> lowercase,
                           std::shared_ptr<IUtf32Normalizer> unspoofing);

  // Stores the item under its lower-cased value, replacing everything an entry of that key
  // held. Throws what ReadMaxErrors throws, and std::runtime_error "Approximate string is too
  // long: " with the length for a value over kMaxLength; a failed Add changes nothing.
  void Add(const Item& item) override;
  // Replaces the value text, flag, extra fields and max errors of the item's key; throws
  // std::runtime_error "Cannot update: item is not exists: " with the value for an unknown key.
  void Update(const Item& item) override;
  // Appends the first entry, in key order, that occurs approximately in `text`. Exact
  // occurrences of the stored keys do not count. firstMatchOnly is not used: at most one item
  // is found.
  bool Find(std::string_view text, uint32_t firstMatchOnly, std::list<Item>& out) const override;

  // The first text of the extra field max_errors as a decimal number (std::stoll: leading
  // blanks and a sign accepted, trailing characters ignored). Throws std::out_of_range
  // "flat_map::at key not found" without the field, std::runtime_error "max errors value not
  // found" when it has no text, std::invalid_argument or std::out_of_range "stoll".
  static int64_t ReadMaxErrors(const Item& item);

 private:
  struct Entry {
    std::string value;
    bool silent = false;
    ExtraFieldList extraFields;
    std::shared_ptr<const utils::fuzzysearch::FuzzySearcher> searcher;  // over the unspoofed key
    int64_t maxErrors = 0;  // a negative value never matches
  };

  std::u32string MakeKey(std::string_view value) const;
  void MaskExactKeys(std::u32string& query) const;

  std::shared_ptr<IUtf32Normalizer> m_lowercase;
  std::shared_ptr<IUtf32Normalizer> m_unspoofing;
  std::map<std::u32string, Entry> m_entries;  // by lower-cased value
};

}  // namespace data_providers
}  // namespace phishing

#endif  // ENGINE_DATA_PROVIDERS_FUZZY_STRINGS_DATA_PROVIDER_H_
