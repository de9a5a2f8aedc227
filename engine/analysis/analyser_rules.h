// phishing::analysis::AnalyserRules: checks a V1 rule (a list of builtin match names) against
// the builtin match results of one page. Stateless; one per engine session, used by that
// session's thread.
#ifndef ENGINE_ANALYSIS_ANALYSER_RULES_H_
#define ENGINE_ANALYSIS_ANALYSER_RULES_H_

#include <memory>

#include "engine/analysis/match_result.h"
#include "engine/analysis/match_slots.h"
#include "engine/analysis/rule_check_result.h"
#include "engine/analysis/rule_info.h"
#include "engine/ml_tracer.h"

namespace phishing {
namespace analysis {

class IAnalyserRules {
 public:
  virtual ~IAnalyserRules() = default;
  virtual RuleCheckResult CheckRule(const RuleInfo& rule, const MatchResults& matches) = 0;
  // The same check with the page's results already found by slot (MatchSlots): `slots` are the
  // rule's, `found` the page's. By default the check by name.
  virtual RuleCheckResult CheckRuleBySlots(const RuleInfo& rule, const MatchResults& matches,
                                           const std::vector<uint32_t>& /*slots*/,
                                           const MatchSlots::Found& /*found*/) {
    return CheckRule(rule, matches);
  }
  // True when CheckRuleBySlots answers every rule that MatchSlots::Screen does not ask for as
  // Screen says: the page check then checks only the rules Screen asks for.
  virtual bool FollowsScreen() const { return false; }
};

class AnalyserRules : public IAnalyserRules, private ml::Traceability {
 public:
  explicit AnalyserRules(std::shared_ptr<ml::ITracer2>&& tracer);

  // Triggered (state 1) when every listed match has a positive result; the features are then
  // one record per listed name, named after the result's match id and holding its items.
  // itemFlag is the flag of the first flagged item of the listed results, triggered or not.
  // Throws std::runtime_error "Rule name is empty", "Matches list is empty", and the error of
  // Match::ToString for a result without a match name.
  RuleCheckResult CheckRule(const RuleInfo& rule, const MatchResults& matches) override;
  RuleCheckResult CheckRuleBySlots(const RuleInfo& rule, const MatchResults& matches,
                                   const std::vector<uint32_t>& slots,
                                   const MatchSlots::Found& found) override;
  bool FollowsScreen() const override { return true; }
};

}  // namespace analysis
}  // namespace phishing

#endif  // ENGINE_ANALYSIS_ANALYSER_RULES_H_
