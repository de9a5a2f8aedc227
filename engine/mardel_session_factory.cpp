/*
 * Builds one engine session per page from parts that are fixed when the factory is constructed,
 * and answers single builtin matches without a session. Each session gets new resources and rule
 * analysers, while the rule lists, slots, matches analyser, roulette and cloud service are handed
 * on as shared pointers, which is why sessions can outlive the factory. The JIT stack pool is the
 * one thing that sessions and single matches have in common at run time.
 */
#include "engine/mardel_session_factory.h"

#include <utility>

#include "engine/data_providers/session_resources.h"
#include "host_api/ostrel/session_factory.h"

namespace phishing {

// `rules` must not be null, as the slots are built from it here. They number the names as they
// stand now, so a caller that still holds the non-const list must not change it afterwards, or
// slots and rules would no longer agree.
MardelSessionFactory::MardelSessionFactory(
    const std::shared_ptr<analysis::IAnalyserMatches>& analyser,
    const std::shared_ptr<std::vector<RuleInfo>>& rules,
    const std::shared_ptr<std::vector<RuleInfoV2>>& rulesV2, DatabaseInfo info,
    std::shared_ptr<IRoulette> roulette, std::shared_ptr<rms::IRecordManagementService> service,
    std::shared_ptr<ml::ITracer2> tracer)
    : ml::Traceability(std::move(tracer)),
      m_info(std::move(info)),
      m_analyser(analyser),
      m_rules(rules),
      m_ruleSlots(std::make_shared<const analysis::MatchSlots>(*rules)),
      m_rulesV2(rulesV2),
      m_roulette(std::move(roulette)),
      m_service(std::move(service)),
      m_jitStacks(std::make_shared<utils::regex::pcre2::JitStackPool>()) {}

// The resources come first because the V2 rule analyser and the engine share the same object; the
// analyser takes a copy of the pointer, so the engine may take the local one by move. The rules
// and their slots must be passed on as a pair.
std::unique_ptr<IMardelSession> MardelSessionFactory::CreateSession(
    const std::shared_ptr<p2p::IP2PSender>& sender) {
  auto resources = std::make_shared<SessionResources>(m_jitStacks);
  auto rulesV2 = std::make_shared<analysis::AnalyserRulesV2>(
      std::shared_ptr<ISessionResources>(resources), std::shared_ptr<ml::ITracer2>(GetTracer()));
  auto rules =
      std::make_shared<analysis::AnalyserRules>(std::shared_ptr<ml::ITracer2>(GetTracer()));
  return std::make_unique<RuleAntiphishEngine>(
      m_analyser, std::move(rules), std::move(rulesV2), m_rules, m_ruleSlots, m_rulesV2, m_roulette,
      m_service, sender, std::move(resources), GetTracer());
}

bool MardelSessionFactory::MatchBuiltin(
    const std::string& name, const std::shared_ptr<web_analysis::WebDataExtractor>& page) {
  // These resources live on the stack for this one call and reach the analyser as a raw pointer,
  // which must not be kept after the call.
  const SessionResources resources(m_jitStacks);
  return m_analyser->MatchFeature(page, &resources, name).positive;
}

Match::Value CheckedFeatureMatch(uint32_t checkedFeature) {
  switch (checkedFeature) {
    case ostrel::mardel::detail::TrustedDomain:
      return Match::matchTrustedDomain;
    case ostrel::mardel::detail::TrustedUrl:
      return Match::matchTrustedUrl;
    case ostrel::mardel::detail::SkipTrustedDomain:
      return Match::matchSkipTrustedDomain;
    default:
      return Match::matchNotSet;
  }
}

}  // namespace phishing
