// phishing::IDataProvider: one keyed store of database values (host names, hashes, substrings,
// patterns, ranges). Filled while the databases load, which ends with PrepareLookups; then only
// read: Find may run on any number of threads at once; Add and Update run before the first
// lookup.
#ifndef ENGINE_DATA_PROVIDERS_DATA_PROVIDER_H_
#define ENGINE_DATA_PROVIDERS_DATA_PROVIDER_H_

#include <cstdint>
#include <list>
#include <string>
#include <string_view>

#include "engine/compiler/extra_fields.h"

namespace phishing {

class ISessionResources;

class IDataProvider {
 public:
  // One stored or found entry.
  struct Item {
    std::string value;    // for a found item: the stored value that matched
    bool silent = false;  // a silent entry never makes a builtin match positive
    ExtraFieldList extraFields;
  };

  virtual ~IDataProvider() = default;

  virtual void Add(const Item& item) = 0;
  virtual void Update(const Item& item) = 0;
  // Appends one item per stored entry that `text` matches; true when any was appended.
  // firstMatchOnly 1 stops providers that can find several entries after the first.
  virtual bool Find(std::string_view text, uint32_t firstMatchOnly, std::list<Item>& out) const = 0;
  // The lookup as a session makes it; only the regular-expression provider uses resources.
  virtual bool FindWithResources(std::string_view text, const ISessionResources* resources,
                                 uint32_t firstMatchOnly, std::list<Item>& out) const {
    (void)resources;
    return Find(text, firstMatchOnly, out);
  }
  // Builds what lookups read beyond the stored items (an automaton, a prefilter), so that no
  // lookup has to; the load calls it after the last Add and Update. Providers without such a
  // structure do nothing.
  virtual void PrepareLookups() {}
};

}  // namespace phishing

#endif  // ENGINE_DATA_PROVIDERS_DATA_PROVIDER_H_
