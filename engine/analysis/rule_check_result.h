// phishing::analysis::RuleCheckResult: what a rule analyser returns for one rule and one page.
// The page check keeps one per rule and may change `state` and `silent` afterwards.
#ifndef ENGINE_ANALYSIS_RULE_CHECK_RESULT_H_
#define ENGINE_ANALYSIS_RULE_CHECK_RESULT_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/analysis/feature_info.h"

namespace phishing {
namespace analysis {

// The small fields come first, so that a page's list of results (one per rule) packs tighter.
struct RuleCheckResult {
  uint32_t state = 0;    // 1: the rule triggered
  uint8_t silent = 0;    // never set by the analysers
  uint8_t itemFlag = 0;  // V1 only: the flag of the first flagged item of the rule's matches
  std::vector<std::shared_ptr<IFeatureInfo>> features;
};

}  // namespace analysis
}  // namespace phishing

#endif  // ENGINE_ANALYSIS_RULE_CHECK_RESULT_H_
