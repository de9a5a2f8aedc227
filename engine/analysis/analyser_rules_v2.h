// phishing::analysis::AnalyserRulesV2: checks V2 rules (expression trees) against one page.
// It keeps one evaluation context for its whole life, so results cached under a calculation
// identifier are shared by every rule and page it checks. One per engine session, used by that
// session's thread; the trees it evaluates are shared read-only with other sessions.
#ifndef ENGINE_ANALYSIS_ANALYSER_RULES_V2_H_
#define ENGINE_ANALYSIS_ANALYSER_RULES_V2_H_

#include <memory>

#include "engine/analysis/match_result.h"
#include "engine/analysis/rule_check_result.h"
#include "engine/analysis/rule_info.h"
#include "engine/logical_ast/computer.h"
#include "engine/ml_tracer.h"

namespace phishing {
class ISessionResources;

namespace analysis {

// The matcher settings (IAnalyserMatches::ISettings).
class IAnalyserMatchesSettings;

class IAnalyserRulesV2 {
 public:
  // `settings` (the matcher settings) is accepted and not read.
  virtual RuleCheckResult CheckRule(const RuleInfoV2& rule, const MatchResults& matches,
                                    const std::shared_ptr<IAnalyserMatchesSettings>& settings,
                                    const std::shared_ptr<web_analysis::WebDataExtractor>& page,
                                    bool detailed) = 0;
  // The rules of one page are checked between these two calls, with `matches` as their match
  // table, which does not change meanwhile. By default nothing is done.
  virtual void BeginPage(const MatchResults& /*matches*/) {}
  virtual void EndPage() {}
  virtual ~IAnalyserRulesV2() = default;
};

class AnalyserRulesV2 : public IAnalyserRulesV2, private ml::Traceability {
 public:
  AnalyserRulesV2(std::shared_ptr<ISessionResources>&& resources,
                  std::shared_ptr<ml::ITracer2>&& tracer);

  AnalyserRulesV2(const AnalyserRulesV2&) = delete;
  AnalyserRulesV2& operator=(const AnalyserRulesV2&) = delete;

  // State 1 when the tree is true. The features are the records that this rule's evaluation
  // added, returned when it is true or when `detailed` is set.
  // Throws std::runtime_error "Rule name is empty" and "Rule AST is empty", std::bad_cast for a
  // root that is a value node, and whatever the evaluation throws.
  RuleCheckResult CheckRule(const RuleInfoV2& rule, const MatchResults& matches,
                            const std::shared_ptr<IAnalyserMatchesSettings>& settings,
                            const std::shared_ptr<web_analysis::WebDataExtractor>& page,
                            bool detailed) override;
  // Each builtin result of the page is then looked up once (Computer::BeginMatches).
  void BeginPage(const MatchResults& matches) override { context.BeginMatches(matches); }
  void EndPage() override { context.EndMatches(); }

 private:
  logical_ast::Computer context;
};

}  // namespace analysis
}  // namespace phishing

#endif  // ENGINE_ANALYSIS_ANALYSER_RULES_V2_H_
