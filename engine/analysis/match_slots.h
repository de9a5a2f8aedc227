// phishing::analysis::MatchSlots: the builtin match names that the V1 rules of a database list,
// numbered once per load, so that a page check finds each rule's match results by number: one
// merge of the page's results with the names per check, then no lookup by name per rule. Built
// with the rules, then read-only: any number of sessions resolve their pages with it at once.
#ifndef ENGINE_ANALYSIS_MATCH_SLOTS_H_
#define ENGINE_ANALYSIS_MATCH_SLOTS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/analysis/match_result.h"
#include "engine/analysis/rule_info.h"

namespace phishing {
namespace analysis {

class MatchSlots {
 public:
  using Found = std::vector<const MatchResult*>;  // by slot; null where the page has no result

  explicit MatchSlots(const std::vector<RuleInfo>& rules);

  // The page's result of every numbered name.
  Found Resolve(const MatchResults& matches) const;
  // The slots of the names that rule `rule` (its index in the rules given) lists, in its order.
  const std::vector<uint32_t>& RuleSlots(size_t rule) const { return m_ruleSlots[rule]; }

 private:
  std::vector<std::string> m_names;  // distinct, in the byte-wise order of MatchResults
  std::vector<std::vector<uint32_t>> m_ruleSlots;
};

}  // namespace analysis
}  // namespace phishing

#endif  // ENGINE_ANALYSIS_MATCH_SLOTS_H_
