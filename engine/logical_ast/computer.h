// logical_ast::Computer: the evaluation context of one V2 rule analyser. It holds the session's
// resources, the feature records of the pages checked so far (the page list) and of the rule now
// being evaluated (the rule list), a result cache of custom features and PL expressions keyed
// by their calculation identifier, the shared values of the page now evaluated with the answers
// of the string relations between them, and, while a page's rules are checked, the builtin
// results found in its match table. Owned by its analyser; used by one thread at a time.
#ifndef ENGINE_LOGICAL_AST_COMPUTER_H_
#define ENGINE_LOGICAL_AST_COMPUTER_H_

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/analysis/feature_info.h"
#include "engine/logical_ast/address_map.h"
#include "engine/logical_ast/node.h"

namespace logical_ast {

class Computer {
 public:
  using FeatureInfos = std::vector<std::shared_ptr<phishing::IFeatureInfo>>;

  struct CachedResult {
    bool result = false;
    FeatureInfos infos;  // shared with the page list
  };

  explicit Computer(std::shared_ptr<phishing::ISessionResources>&& resources);

  Computer(const Computer&) = delete;
  Computer& operator=(const Computer&) = delete;

  // Evaluates one rule's tree. On true, the records that cache hits gathered during the rule
  // join the page list; the rule list is emptied on every way out, an exception included.
  bool EvaluateRule(const BoolNode& root, const PagePtr& page,
                    const phishing::analysis::MatchResults* matches);

  // Where the page list stood when the last EvaluateRule began: the records from there on are
  // the ones that rule added.
  size_t GetRuleFeaturesBegin() const { return ruleFeaturesBegin_; }

  const FeatureInfos& GetTriggeredFeatures() const { return pageFeatures_; }
  phishing::ISessionResources* GetSessionResources() const { return resources_.get(); }
  void AppendTriggeredFeatures(FeatureInfos&& infos);

  // A hit sets `result`; a cached true adds a clone named `name` of each cached record to the
  // rule list. Returns whether the key was cached.
  bool FindCachedResult(const std::string& key, bool& result, const std::string& name);
  // Caches {result, infos} unless the key is present (returns whether it inserted), then moves
  // the records to the page list in both cases.
  bool StoreCachedResult(const std::string& key, bool result, FeatureInfos&& infos);
  // The same two with `id` (not null), an object that stands for `key` in every call that
  // gives it: once its entry is found, its address finds it again without the key's hash.
  bool FindCachedResult(const std::string& key, const SharedName& id, bool& result,
                        const std::string& name);
  bool StoreCachedResult(const std::string& key, const SharedName& id, bool result,
                         FeatureInfos&& infos);

  // The value named `name` (IStringValue::sharedAs, not null) of `page` (not null) when a node
  // holding that name object has made it on this page, else null. A page other than the last
  // one asked about forgets the values of that one.
  using Texts = std::vector<std::string>;
  const std::optional<Texts>* FindSharedValue(const SharedName& name, const PagePtr& page);
  // Keeps `value` as the value named `name` of the page last asked about.
  const std::optional<Texts>& KeepSharedValue(const SharedName& name, std::optional<Texts>&& value);

  // Between these two calls the builtin results read through FindBuiltin are of `matches`,
  // which must not change meanwhile: each name is looked up in it once.
  void BeginMatches(const phishing::analysis::MatchResults& matches);
  void EndMatches();
  // The result named `name` in `matches`, null when there is none (or `matches` is null).
  // The text of `name` must stay as it is until EndMatches.
  const phishing::analysis::MatchResult* FindBuiltin(
      const std::string& name, const phishing::analysis::MatchResults* matches);

  // The answer of relation `kind` (a string operator's own number) between the values named
  // `left` and `right` (not null) of `page` (not null), when an evaluation on this page kept
  // it, else null; a page other than the last one asked about forgets the answers with the
  // values (FindSharedValue).
  const bool* FindSharedRelation(int kind, const SharedName& left, const SharedName& right,
                                 const PagePtr& page);
  // Keeps `result` as that answer for the page last asked about.
  void KeepSharedRelation(int kind, const SharedName& left, const SharedName& right, bool result);

 private:
  std::shared_ptr<phishing::ISessionResources> resources_;
  FeatureInfos pageFeatures_;
  FeatureInfos ruleFeatures_;
  std::unordered_map<std::string, CachedResult> cache_;  // never erased from
  // The entries of cache_ by the address of an id that stands for their key; the id is held,
  // so that no other object takes its address.
  struct KnownEntry {
    SharedName id;
    CachedResult* entry;
  };
  AddressMap<const std::string*, KnownEntry> knownEntries_;
  size_t ruleFeaturesBegin_ = 0;
  // The page of sharedValues_; weak, so that no later page can take its place unnoticed.
  std::weak_ptr<web_analysis::WebDataExtractor> sharedPage_;
  // Keyed by the name object, one per distinct name while nodes hold it; the entry holds it
  // too, so that no other name takes its address while the value is kept.
  struct SharedValue {
    SharedName name;
    std::optional<Texts> value;
  };
  AddressMap<const std::string*, SharedValue> sharedValues_;
  // The results found by name in keptMatches_, keyed by a view of a name that asked.
  const phishing::analysis::MatchResults* keptMatches_ = nullptr;
  std::unordered_map<std::string_view, const phishing::analysis::MatchResult*> keptBuiltins_;
  // The answers of relations between shared values, keyed like those by the name objects.
  struct RelationKey {
    int kind = 0;
    const std::string* left = nullptr;
    const std::string* right = nullptr;
    bool operator==(const RelationKey& other) const {
      return kind == other.kind && left == other.left && right == other.right;
    }
  };
  struct RelationKeyHash {
    uint64_t operator()(const RelationKey& key) const;
  };
  struct SharedRelation {
    SharedName left;
    SharedName right;
    bool result;
  };
  AddressMap<RelationKey, SharedRelation, RelationKeyHash> sharedRelations_;

  // Sets `result` to the entry's; a true one adds a clone named `name` of each of its records
  // to the rule list.
  void ReadCachedResult(const CachedResult& entry, bool& result, const std::string& name);
  // Forgets the values and answers of another page than `page`, which becomes the page asked
  // about; false when it was another.
  bool AskAbout(const PagePtr& page);
};

}  // namespace logical_ast

#endif  // ENGINE_LOGICAL_AST_COMPUTER_H_
