/*
 * Evaluates a rule's boolean tree in the long-lived context, then copies out the feature records
 * that belong to this rule alone.
 */
#include "engine/analysis/analyser_rules_v2.h"

#include <stdexcept>
#include <typeinfo>
#include <utility>

#include "engine/data_providers/session_resources.h"

namespace phishing {
namespace analysis {

AnalyserRulesV2::AnalyserRulesV2(std::shared_ptr<ISessionResources>&& resources,
                                 std::shared_ptr<ml::ITracer2>&& tracer)
    : ml::Traceability(std::move(tracer)), context(std::move(resources)) {}

RuleCheckResult AnalyserRulesV2::CheckRule(
    const RuleInfoV2& rule, const MatchResults& matches,
    const std::shared_ptr<IAnalyserMatchesSettings>&,
    const std::shared_ptr<web_analysis::WebDataExtractor>& page, bool detailed) {
  if (rule.name.empty()) throw std::runtime_error("Rule name is empty");
  if (!rule.tree) throw std::runtime_error("Rule AST is empty");

  RuleCheckResult result;
  const logical_ast::BoolNode* root = rule.tree->AsBool();
  if (root == nullptr) throw std::bad_cast();
  const bool triggered = context.EvaluateRule(*root, page, &matches);
  // With `detailed` set, a rule that is false goes on without touching the state and still returns
  // the records its evaluation added.
  if (!triggered && !detailed) return result;

  // Only what this rule added: the page list also holds the records of earlier rules.
  const auto& pageFeatures = context.GetTriggeredFeatures();
  // This must follow EvaluateRule. With 5 records from earlier rules and 2 new ones, the start is
  // 5 and the records at 5 and 6 are copied.
  result.features.assign(pageFeatures.begin() + context.GetRuleFeaturesBegin(), pageFeatures.end());
  if (triggered) result.state = 1;
  return result;
}

}  // namespace analysis
}  // namespace phishing
