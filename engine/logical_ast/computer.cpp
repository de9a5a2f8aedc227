/*
 * Holds what rule nodes share during evaluation. EvaluateRule marks the end of the page list and
 * runs the tree; new records go straight to the page list, while cache hits put clones in the rule
 * list, which joins the page list when the rule is true. Cached results last as long as the
 * context, shared values and relation answers for one page. A Find for the page must come before
 * the matching Keep, because Find sets the page that Keep files under.
 */
#include "engine/logical_ast/computer.h"

#include <functional>
#include <iterator>
#include <utility>

namespace logical_ast {
namespace {

// `from` keeps its length but its pointers become null, so it must be cleared or dropped
// afterwards.
void MoveAppend(Computer::FeatureInfos& from, Computer::FeatureInfos& to) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

// Empties the rule list however the evaluation ends.
class RuleListGuard {
 public:
  explicit RuleListGuard(Computer::FeatureInfos& list) : list_(list) {}
  ~RuleListGuard() { list_.clear(); }
  RuleListGuard(const RuleListGuard&) = delete;
  RuleListGuard& operator=(const RuleListGuard&) = delete;

 private:
  Computer::FeatureInfos& list_;
};

}  // namespace

Computer::Computer(std::shared_ptr<phishing::ISessionResources>&& resources)
    : resources_(std::move(resources)) {}

bool Computer::EvaluateRule(const BoolNode& root, const PagePtr& page,
                            const phishing::analysis::MatchResults* matches) {
  // Taken before the tree runs, since nodes append to the page list meanwhile: with 3 records
  // before and 2 added, the rule's own start at index 3.
  ruleFeaturesBegin_ = pageFeatures_.size();
  RuleListGuard guard(ruleFeatures_);
  const bool result = root.Evaluate(this, page, matches);
  // A false rule loses its clones, but records that nodes appended directly to the page list stay
  // there.
  if (result) MoveAppend(ruleFeatures_, pageFeatures_);
  return result;
}

void Computer::AppendTriggeredFeatures(FeatureInfos&& infos) { MoveAppend(infos, pageFeatures_); }

bool Computer::FindCachedResult(const std::string& key, bool& result, const std::string& name) {
  const auto found = cache_.find(key);
  if (found == cache_.end()) return false;
  ReadCachedResult(found->second, result, name);
  return true;
}

bool Computer::StoreCachedResult(const std::string& key, bool result, FeatureInfos&& infos) {
  // The entry takes a copy of the pointers, because the move below leaves those in `infos` null.
  const bool inserted = cache_.emplace(key, CachedResult{result, infos}).second;
  MoveAppend(infos, pageFeatures_);
  return inserted;
}

bool Computer::FindCachedResult(const std::string& key, const SharedName& id, bool& result,
                                const std::string& name) {
  CachedResult* entry = nullptr;
  // The key's text is hashed only until its id is known. A miss is not remembered, so a result
  // stored later under an equal key is still found.
  if (const KnownEntry* known = knownEntries_.Find(id.get())) {
    entry = known->entry;
  } else {
    const auto found = cache_.find(key);
    if (found == cache_.end()) return false;
    // The address can be kept: growth of an unordered_map does not move its elements, and nothing
    // is erased from this one.
    entry = &found->second;
    knownEntries_.Emplace(id.get(), KnownEntry{id, entry});
  }
  ReadCachedResult(*entry, result, name);
  return true;
}

bool Computer::StoreCachedResult(const std::string& key, const SharedName& id, bool result,
                                 FeatureInfos&& infos) {
  const auto [at, inserted] = cache_.emplace(key, CachedResult{result, infos});
  // When the key was already present, `at` is the older entry, so the id leads to the result that
  // later hits will read.
  knownEntries_.Emplace(id.get(), KnownEntry{id, &at->second});
  MoveAppend(infos, pageFeatures_);
  return inserted;
}

void Computer::ReadCachedResult(const CachedResult& entry, bool& result, const std::string& name) {
  result = entry.result;
  if (result) {
    // Cloning leaves the cached records, which the page list shares, under their own names. A
    // false entry may hold records too, but adds none here.
    for (const auto& info : entry.infos) ruleFeatures_.push_back(info->CloneWithName(name));
  }
}

bool Computer::AskAbout(const PagePtr& page) {
  // Compares ownership, not addresses. The weak pointer keeps the old control block alive, so a
  // new page at a reused address still counts as another page.
  if (!sharedPage_.owner_before(page) && !page.owner_before(sharedPage_)) return true;
  sharedValues_.Clear();
  sharedRelations_.Clear();
  sharedPage_ = page;
  return false;
}

const std::optional<Computer::Texts>* Computer::FindSharedValue(const SharedName& name,
                                                                const PagePtr& page) {
  if (!AskAbout(page)) return nullptr;
  const SharedValue* found = sharedValues_.Find(name.get());
  // A pointer to an empty optional is a kept answer as well; null alone means that the value has
  // yet to be made.
  return found == nullptr ? nullptr : &found->value;
}

const std::optional<Computer::Texts>& Computer::KeepSharedValue(const SharedName& name,
                                                                std::optional<Texts>&& value) {
  // If the name already has a value, that one stays and is returned, and the new one is dropped.
  return sharedValues_.Emplace(name.get(), SharedValue{name, std::move(value)}).first->value;
}

void Computer::BeginMatches(const phishing::analysis::MatchResults& matches) {
  // The kept pointers lead into the previous table and the keys view its callers' names, so they
  // go before another table is set.
  keptBuiltins_.clear();
  keptMatches_ = &matches;
}

void Computer::EndMatches() {
  keptBuiltins_.clear();
  keptMatches_ = nullptr;
}

const phishing::analysis::MatchResult* Computer::FindBuiltin(
    const std::string& name, const phishing::analysis::MatchResults* matches) {
  if (matches == nullptr) return nullptr;
  auto find = [&]() -> const phishing::analysis::MatchResult* {
    const auto found = matches->find(name);
    return found == matches->end() ? nullptr : &found->second;
  };
  // A table other than the one given to BeginMatches is searched directly, as the kept pointers do
  // not belong to it.
  if (matches != keptMatches_) return find();
  const auto kept = keptBuiltins_.find(name);
  if (kept != keptBuiltins_.end()) return kept->second;
  // A null is kept too, so a missing name is also searched for once.
  return keptBuiltins_.emplace(name, find()).first->second;
}

uint64_t Computer::RelationKeyHash::operator()(const RelationKey& key) const {
  const AddressHash hash;
  // Only the left address is multiplied before the xor, so that swapped names do not simply give
  // the same hash. The last multiplication carries the differences into the high bits, from which
  // AddressMap takes the slot.
  return (hash(key.left) ^ reinterpret_cast<uintptr_t>(key.right) ^
          static_cast<uint64_t>(static_cast<unsigned>(key.kind)) << 48) *
         0x9E3779B97F4A7C15u;
}

const bool* Computer::FindSharedRelation(int kind, const SharedName& left, const SharedName& right,
                                         const PagePtr& page) {
  if (!AskAbout(page)) return nullptr;
  const SharedRelation* found = sharedRelations_.Find(RelationKey{kind, left.get(), right.get()});
  return found == nullptr ? nullptr : &found->result;
}

void Computer::KeepSharedRelation(int kind, const SharedName& left, const SharedName& right,
                                  bool result) {
  // The entry holds both names, so neither address can pass to another name while the answer is
  // kept.
  sharedRelations_.Emplace(RelationKey{kind, left.get(), right.get()},
                           SharedRelation{left, right, result});
}

}  // namespace logical_ast
