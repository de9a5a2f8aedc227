// phishing::analysis::MatchSlots: the builtin match names that the V1 rules of a database list,
// numbered once per load, so that a page check finds each rule's match results by number: one
// merge of the page's results with the names per check, then no lookup by name per rule. Built
// with the rules, then read-only: any number of sessions resolve their pages with it at once.
#ifndef ENGINE_ANALYSIS_MATCH_SLOTS_H_
#define ENGINE_ANALYSIS_MATCH_SLOTS_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/analysis/feature_info.h"
#include "engine/analysis/match_result.h"
#include "engine/analysis/rule_info.h"

namespace phishing {
namespace analysis {

class MatchSlots {
 public:
  // The page's results by slot, with what every rule reads of a result worked out once per
  // page. Belongs to one page check and its thread.
  class Found {
   public:
    struct Slot {
      const MatchResult* result = nullptr;  // null where the page has no result
      uint8_t itemFlag = 0;                 // 1 when some item of the result is silent
      bool named = false;  // the result's id has a name (Match::ToString does not throw)
      // The feature record of a triggered rule for this result, made by the first such rule
      // of the page and shared by the others (records are immutable).
      mutable std::shared_ptr<IFeatureInfo> feature;
    };

    Found() = default;
    explicit Found(size_t slots) : m_slots(slots) {}

    const MatchResult* operator[](size_t slot) const { return m_slots[slot].result; }
    const Slot& At(size_t slot) const { return m_slots[slot]; }
    Slot& At(size_t slot) { return m_slots[slot]; }
    size_t size() const { return m_slots.size(); }

   private:
    std::vector<Slot> m_slots;
  };

  explicit MatchSlots(const std::vector<RuleInfo>& rules);

  // The page's result of every numbered name.
  Found Resolve(const MatchResults& matches) const;
  // The slots of the names that rule `rule` (its index in the rules given) lists, in its order.
  const std::vector<uint32_t>& RuleSlots(size_t rule) const { return m_ruleSlots[rule]; }

  // What a page's results tell of each rule before it is checked. `check` gets, ascending, the
  // rules whose check by slot (AnalyserRules::CheckRuleBySlots) may trigger or fail: a rule
  // without a name or without matches, one whose listed results are all present and positive,
  // and one that lists a positive result whose id has no name. Every other rule's check gives
  // state 0, no records and item flag 1 when it is in `flagged` (some listed result has a
  // silent item; a rule may be there more than once), else 0.
  void Screen(const Found& found, std::vector<uint32_t>& check,
              std::vector<uint32_t>& flagged) const;

 private:
  std::vector<std::string> m_names;  // distinct, in the byte-wise order of MatchResults
  std::vector<std::vector<uint32_t>> m_ruleSlots;
  // The number of names a rule lists (with repeats), and a bit for each rule that is checked
  // whatever the page holds.
  std::vector<uint32_t> m_needed;
  std::vector<uint64_t> m_alwaysChecked;
  // The rules that list slot s, once per listing: m_users[m_firstUser[s], m_firstUser[s + 1]).
  std::vector<uint32_t> m_firstUser;
  std::vector<uint32_t> m_users;
};

}  // namespace analysis
}  // namespace phishing

#endif  // ENGINE_ANALYSIS_MATCH_SLOTS_H_
