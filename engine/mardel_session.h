// phishing::IMardelSession and RuleAntiphishEngine: the engine session of one HTML session. Check
// runs the builtin matchers, the cloud checks of matched items, the V1 rules and the sampled V2
// rules, the cloud check of the fired rules and the page samples, and folds it all into the
// page's check result and verdict. One thread at a time; the shared parts (matches analyser,
// rule lists, roulette, cloud service) are only read or are thread-safe themselves.
#ifndef ENGINE_MARDEL_SESSION_H_
#define ENGINE_MARDEL_SESSION_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/analyser_matches.h"
#include "engine/analysis/analyser_rules.h"
#include "engine/analysis/analyser_rules_v2.h"
#include "engine/analysis/match_slots.h"
#include "engine/analysis/rule_info.h"
#include "engine/check_mode.h"
#include "engine/check_result.h"
#include "engine/ml_tracer.h"
#include "engine/p2p_sender.h"
#include "engine/rms/record_management.h"
#include "engine/roulette.h"

namespace web_analysis {
class WebDataExtractor;
}  // namespace web_analysis

namespace phishing {

class IMardelSession {
 public:
  virtual ~IMardelSession() = default;
  // Throws "Missing value for key: 35" when the page has no content type; a failure of the
  // matchers, the roulette, the sender or the cloud gives verdict UNKNOWN instead.
  virtual CheckResult Check(const std::shared_ptr<web_analysis::WebDataExtractor>& page,
                            uint32_t mode) = 0;
};

class RuleAntiphishEngine : public IMardelSession, private ml::Traceability {
 public:
  RuleAntiphishEngine(std::shared_ptr<analysis::IAnalyserMatches> analyser,
                      std::shared_ptr<analysis::IAnalyserRules> rulesAnalyser,
                      std::shared_ptr<analysis::IAnalyserRulesV2> rulesAnalyserV2,
                      std::shared_ptr<const std::vector<RuleInfo>> rules,
                      std::shared_ptr<const analysis::MatchSlots> ruleSlots,
                      std::shared_ptr<const std::vector<RuleInfoV2>> rulesV2,
                      std::shared_ptr<IRoulette> roulette,
                      std::shared_ptr<rms::IRecordManagementService> service,
                      std::shared_ptr<p2p::IP2PSender> sender,
                      std::shared_ptr<ISessionResources> resources,
                      std::shared_ptr<ml::ITracer2> tracer);

  CheckResult Check(const std::shared_ptr<web_analysis::WebDataExtractor>& page,
                    uint32_t mode) override;

 private:
  struct Run;

  // Steps from the matchers to the page samples; their failures give verdict UNKNOWN.
  void RunGuarded(const std::shared_ptr<web_analysis::WebDataExtractor>& page, CheckMode mode,
                  Run& run);
  // The V1 rules in order; those that MatchSlots::Screen tells cannot trigger are not checked.
  void CheckRules(Run& run);
  void CheckRulesV2(const std::shared_ptr<web_analysis::WebDataExtractor>& page, CheckMode mode,
                    Run& run);
  void SendPageSamples(const std::shared_ptr<web_analysis::WebDataExtractor>& page, Run& run);
  // Runs one rule's check (a callable returning its result, called in place: nothing is
  // allocated per rule); a std::exception is traced and the rule counts as not fired.
  template <typename RuleCheck>
  analysis::RuleCheckResult GuardRule(const std::string& name, const RuleCheck& check) const;
  void Trace(int level, const std::string& text) const;

  std::shared_ptr<analysis::IAnalyserMatches> m_analyser;
  std::shared_ptr<analysis::IAnalyserRules> m_rulesAnalyser;
  std::shared_ptr<analysis::IAnalyserRulesV2> m_rulesAnalyserV2;
  std::shared_ptr<const std::vector<RuleInfo>> m_rules;
  std::shared_ptr<const analysis::MatchSlots> m_ruleSlots;  // numbers the names of m_rules
  std::shared_ptr<const std::vector<RuleInfoV2>> m_rulesV2;
  std::shared_ptr<IRoulette> m_roulette;
  std::shared_ptr<rms::IRecordManagementService> m_service;
  std::shared_ptr<p2p::IP2PSender> m_sender;
  std::shared_ptr<ISessionResources> m_resources;
};

}  // namespace phishing

#endif  // ENGINE_MARDEL_SESSION_H_
