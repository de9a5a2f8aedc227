/*
 * Decides whether a page is phishing: it matches the page against the analyser, checks two
 * generations of rules on those matches and folds everything into one verdict. `Check` is the
 * entry point and owns a `Run`, the state that the steps below it fill in turn. Matches are sent
 * as one record request and rule results as another, and fired second-generation rules may also
 * ask for page samples to be sent. An exception in one rule costs only that rule, unless memory
 * runs out; an exception elsewhere in these guarded steps makes the verdict UNKNOWN.
 */
#include "engine/mardel_session.h"

#include <exception>
#include <new>
#include <utility>

#include "engine/check_fold.h"
#include "engine/data_providers/session_resources.h"
#include "engine/rms_checks.h"
#include "engine/stop_on_whitelisted_strategy.h"
#include "engine/url_mask.h"
#include "web_analysis/content_type.h"
#include "web_analysis/web_data_extractor.h"
#include "web_analysis/web_data_getters.h"

namespace phishing {
namespace {

constexpr int kLevelWarning = 500;
constexpr int kLevelInfo = 700;

using analysis::RuleCheckResult;
using web_analysis::WebDataItem;

// The page URL as trace lines show it.
std::string TraceUrl(web_analysis::WebDataExtractor& page) {
  return MaskUrlPassword(web_analysis::GetWebDataItem<std::string>(page, WebDataItem::Url));
}

const char* VerdictLine(Verdict verdict) {
  switch (verdict) {
    case WHITELISTED:
      return "Phishing at url %s is whitelisted";
    case SUSPICIOUS:
      return "Suspicious Phishing detected at url %s";
    case PHISHING:
      return "Phishing detected at url %s";
    case SILENT:
      return "Phishing silently detected at url %s";
    default:
      return "Phishing not detected at url %s";
  }
}

// The pattern must contain "%s": without it `find` returns npos and `replace` throws. The URL is
// inserted as plain text, so percent signs in it are not read as format codes.
std::string Format(const char* pattern, const std::string& url) {
  std::string line(pattern);
  line.replace(line.find("%s"), 2, url);
  return line;
}

}  // namespace

// `ruleRequest` is declared last and so destroyed first, while the results it points into are
// still alive. This matters when an exception leaves a check half done.
struct RuleAntiphishEngine::Run {
  analysis::MatchResults matches;
  analysis::MatchSlots::Found found;  // matches by slot of the V1 rules' names
  std::vector<RuleCheckResult> results;
  std::vector<RuleCheckResult> resultsV2;
  std::unique_ptr<detail::RuleResultRmsRequest> ruleRequest;
};

RuleAntiphishEngine::RuleAntiphishEngine(
    std::shared_ptr<analysis::IAnalyserMatches> analyser,
    std::shared_ptr<analysis::IAnalyserRules> rulesAnalyser,
    std::shared_ptr<analysis::IAnalyserRulesV2> rulesAnalyserV2,
    std::shared_ptr<const std::vector<RuleInfo>> rules,
    std::shared_ptr<const analysis::MatchSlots> ruleSlots,
    std::shared_ptr<const std::vector<RuleInfoV2>> rulesV2, std::shared_ptr<IRoulette> roulette,
    std::shared_ptr<rms::IRecordManagementService> service, std::shared_ptr<p2p::IP2PSender> sender,
    std::shared_ptr<ISessionResources> resources, std::shared_ptr<ml::ITracer2> tracer)
    : ml::Traceability(std::move(tracer)),
      m_analyser(std::move(analyser)),
      m_rulesAnalyser(std::move(rulesAnalyser)),
      m_rulesAnalyserV2(std::move(rulesAnalyserV2)),
      m_rules(std::move(rules)),
      m_ruleSlots(std::move(ruleSlots)),
      m_rulesV2(std::move(rulesV2)),
      m_roulette(std::move(roulette)),
      m_service(std::move(service)),
      m_sender(std::move(sender)),
      m_resources(std::move(resources)) {}

// Does nothing without a tracer. Callers that would build a costly text, such as one with the page
// URL, test `Tracer()` themselves first.
void RuleAntiphishEngine::Trace(int level, const std::string& text) const {
  if (ml::ITracer2* tracer = Tracer()) ml::TraceLine(*tracer, level).Write(text);
}

CheckResult RuleAntiphishEngine::Check(const std::shared_ptr<web_analysis::WebDataExtractor>& page,
                                       uint32_t mode) {
  CheckResult result;
  const auto contentType =
      web_analysis::GetWebDataItem<web_analysis::ContentType>(*page, WebDataItem::ContentType);
  if (contentType == web_analysis::ContentType::Unknown) {
    if (Tracer())
      Trace(kLevelInfo, "Page " + TraceUrl(*page) + " has unknown content type, skipping");
    result.verdict = UNSUPPORTED;
    return result;
  }
  // Scans of an earlier check may be of texts that are gone.
  if (LookupMemo* memo = m_resources->GetLookupMemo()) memo->Clear();
  Run run;
  // The rule request points into these until it is sent: they must not grow.
  run.results.reserve(m_rules->size());
  // One entry per rule is all that gets added later, so neither vector reallocates: `CheckRules`
  // resizes within this capacity and `CheckRulesV2` appends exactly one result per rule.
  run.resultsV2.reserve(m_rulesV2->size());
  const CheckMode checkMode = static_cast<CheckMode>(mode);
  try {
    RunGuarded(page, checkMode, run);
  } catch (const std::exception& error) {
    if (Tracer()) {
      Trace(kLevelWarning, std::string("Caught exception ") + error.what() +
                               " while processing url " + TraceUrl(*page));
    }
    // Whatever matches and results were gathered before the exception are dropped; they are not
    // folded into a verdict.
    result.verdict = UNKNOWN;
    return result;
  }
  result.verdict = detail::FoldCheckResult(run.matches, *m_rules, run.results, *m_rulesV2,
                                           run.resultsV2, checkMode, result);
  if (Tracer()) Trace(kLevelInfo, Format(VerdictLine(result.verdict), TraceUrl(*page)));
  return result;
}

// Runs one rule's check so that its failure stays its own: the rule gets a default result, the
// same as `CheckRulesV2` stores for a rule it skips. `std::bad_alloc` must be caught first, since
// it is itself a `std::exception`.
template <typename RuleCheck>
RuleCheckResult RuleAntiphishEngine::GuardRule(const std::string& name,
                                               const RuleCheck& check) const {
  try {
    return check();
  } catch (const std::bad_alloc&) {
    throw;  // out of memory is no answer of the rule: it ends the check
  } catch (const std::exception& error) {
    Trace(kLevelWarning,
          std::string("Caught exception ") + error.what() + " while checking rule " + name);
    return RuleCheckResult{};
  }
}

void RuleAntiphishEngine::RunGuarded(const std::shared_ptr<web_analysis::WebDataExtractor>& page,
                                     CheckMode mode, Run& run) {
  std::shared_ptr<analysis::IAnalyserMatches::IStopStrategy> stop;
  // In every other mode `stop` stays null and the analyser gets no stop strategy.
  if (mode == StopOnWhitelisted) stop = std::make_shared<analysis::StopOnWhitelistedStrategy>();
  run.matches = m_analyser->Match(page, m_resources.get(), stop);
  {
    detail::MatchesRmsRequest matchesRequest(m_service->CreateRequest(), GetTracer());
    for (auto& [name, match] : run.matches) matchesRequest.Register(name, match);
    matchesRequest.Send();
  }
  run.ruleRequest =
      std::make_unique<detail::RuleResultRmsRequest>(m_service->CreateRequest(), GetTracer());
  // `CheckRules` reads `found`, so the slots have to be resolved after matching and before the
  // first rule is checked.
  run.found = m_ruleSlots->Resolve(run.matches);
  CheckRules(run);
  CheckRulesV2(page, mode, run);
  // Sent once both generations have registered their results. If memory runs out in a rule, this
  // line is not reached and neither are the samples.
  run.ruleRequest->Send();
  SendPageSamples(page, run);
  // The request is released here, before `Check` goes on to fold the results it pointed into.
  run.ruleRequest.reset();
}

void RuleAntiphishEngine::CheckRules(Run& run) {
  const size_t count = m_rules->size();
  auto check = [&](size_t i) {
    const RuleInfo& rule = (*m_rules)[i];
    // The index `i` serves the rule, its slots and its result alike, so `m_ruleSlots` must list
    // the rules in the same order as `m_rules`.
    run.results[i] = GuardRule(rule.name, [&] {
      return m_rulesAnalyser->CheckRuleBySlots(rule, run.matches, m_ruleSlots->RuleSlots(i),
                                               run.found);
    });
    // Registered whether or not the rule fired, unlike in `CheckRulesV2`.
    run.ruleRequest->Register(rule, run.results[i]);
  };
  // Every rule gets a default result up front, so those left out by the screen still have their
  // place. With five rules, `toCheck` {1, 3} and `flagged` {2}, results 0 and 4 stay default, 2
  // has only its flag set, and 1 and 3 are computed and registered.
  run.results.resize(count);
  if (!m_rulesAnalyser->FollowsScreen()) {
    for (size_t i = 0; i < count; ++i) check(i);
    return;
  }
  // The rules left out cannot trigger: nothing of theirs is registered or traced.
  std::vector<uint32_t> toCheck;
  std::vector<uint32_t> flagged;
  m_ruleSlots->Screen(run.found, toCheck, flagged);
  // Must come before the checks: a check replaces the whole result, so for a rule in both lists
  // the computed one stands.
  for (const uint32_t i : flagged) run.results[i].itemFlag = 1;
  for (const uint32_t i : toCheck) check(i);
}

void RuleAntiphishEngine::CheckRulesV2(const std::shared_ptr<web_analysis::WebDataExtractor>& page,
                                       CheckMode mode, Run& run) {
  const bool whitelisted =
      mode == StopOnWhitelisted && analysis::IsWhitelistedByMatches(run.matches);
  // Ends the page also when a rule's check ends the whole check.
  struct PageScope {
    analysis::IAnalyserRulesV2& analyser;
    ~PageScope() { analyser.EndPage(); }
  } scope{*m_rulesAnalyserV2};
  m_rulesAnalyserV2->BeginPage(run.matches);
  const std::vector<RuleInfoV2>& rules = *m_rulesV2;
  for (size_t i = 0; i < rules.size(); ++i) {
    const RuleInfoV2& rule = rules[i];
    // The trees lie apart in memory: the next one's root is fetched while this one runs.
    if (i + 1 < rules.size()) __builtin_prefetch(rules[i + 1].tree.get());
    // A rule that is not sampled always runs: every roulette wins above 1 without drawing.
    const bool sampled = rule.volume == Volume::Silent && rule.sampleRate;
    // On a whitelisted page only high-priority rules run. That test comes first, so a rule it
    // drops does not spin the roulette. A rate counts as given by its presence, not its value: a
    // rate of 0 still goes to `Spin`.
    if ((whitelisted && rule.priority != Priority::High) ||
        (sampled && !m_roulette->Spin(*rule.sampleRate))) {
      // Keeps the results in step with the rules, as `SendPageSamples` looks them up by the rule's
      // index.
      run.resultsV2.emplace_back();
      continue;
    }
    // Moved straight into its place: no empty result is made and then overwritten.
    RuleCheckResult& result = run.resultsV2.emplace_back(GuardRule(rule.name, [&] {
      return m_rulesAnalyserV2->CheckRule(rule, run.matches, nullptr, page, mode == Detailed);
    }));
    // Only a fired rule is registered.
    if (result.state == 1) run.ruleRequest->Register(rule, result);
  }
}

void RuleAntiphishEngine::SendPageSamples(
    const std::shared_ptr<web_analysis::WebDataExtractor>& page, Run& run) {
  std::vector<p2p::SendItem> items;
  for (size_t i = 0; i < m_rulesV2->size(); ++i) {
    const RuleInfoV2& rule = (*m_rulesV2)[i];
    if (run.resultsV2[i].state == 1 && rule.sampleDataTypes.any()) {
      // The set of data types travels as a bit mask: bits 0 and 2 set give 5. `to_ullong` throws
      // if a set bit does not fit into 64 bits.
      items.push_back({"QV:" + rule.name, rule.sampleDataTypes.to_ullong()});
    }
  }
  // One call carries the requests of all fired rules for this page, and none is made when no fired
  // rule wants samples.
  if (!items.empty()) m_sender->Send(items, page);
}

}  // namespace phishing
