// phishing::data_providers::Regexes: the regular-expression provider. A looked-up text matches
// every stored pattern that finds a match in it (rule patterns: anchored at the text's start
// unless written as ".*...*."); the answer's value is the pattern as stored. A match error
// (limits reached) counts as no match and is traced. A prefilter skips the patterns whose
// required literals the text lacks, or, anchored, whose matches cannot begin with the text's
// first byte: they cannot match it. Filled on one thread while the databases load, which ends
// by building the prefilter (PrepareLookups); then searched by any number of threads at once,
// each in its own match context.
#ifndef ENGINE_DATA_PROVIDERS_REGEXES_H_
#define ENGINE_DATA_PROVIDERS_REGEXES_H_

#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/data_providers/data_provider.h"
#include "engine/data_providers/lazy_index.h"
#include "engine/data_providers/regex_prefilter.h"
#include "engine/ml_tracer.h"
#include "utils/regex/regex.h"

namespace phishing {
namespace data_providers {

class Regexes : public IDataProvider, private ml::Traceability {
 public:
  struct Entry {
    utils::regex::pcre2::Regex regex;
    ExtraFieldList extraFields;
    bool silent = false;
  };

  explicit Regexes(std::shared_ptr<ml::ITracer2> tracer = nullptr);

  // A new pattern is compiled (its compile error propagates, nothing stored); a known one gets
  // the item's flag and whole field list.
  void Add(const Item& item) override;
  // Throws std::runtime_error "Cannot update: item is not exists: " + pattern for a new one.
  void Update(const Item& item) override;
  bool Find(std::string_view text, uint32_t firstMatchOnly, std::list<Item>& out) const override;
  bool FindWithResources(std::string_view text, const ISessionResources* resources,
                         uint32_t firstMatchOnly, std::list<Item>& out) const override;
  void PrepareLookups() override;
  // Whether the prefilter is built (the load builds it; so does a first lookup without that).
  bool IndexBuilt() const { return m_index.Built(); }

 private:
  using Entries = std::unordered_map<std::string, Entry>;
  // The entries in the map's iteration order, and the prefilter over their patterns.
  struct Index {
    std::vector<const Entries::value_type*> order;
    RegexPrefilter prefilter;
    explicit Index(std::vector<const Entries::value_type*> entries);
    static std::vector<std::string_view> Patterns(
        const std::vector<const Entries::value_type*>& order);
  };

  const Index& GetIndex() const;
  void TraceMatchError(const std::string& pattern, const std::exception& error) const;

  Entries entries;
  LazyIndex<Index> m_index;
};

}  // namespace data_providers
}  // namespace phishing

#endif  // ENGINE_DATA_PROVIDERS_REGEXES_H_
