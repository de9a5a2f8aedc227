// The last steps of a page check: the match table and the rule results folded into the check
// result, and the verdict chosen from the flags the fired rules set. Pure functions over the
// check's own data; the checking thread.
#ifndef ENGINE_CHECK_FOLD_H_
#define ENGINE_CHECK_FOLD_H_

#include <vector>

#include "engine/analysis/match_result.h"
#include "engine/analysis/rule_check_result.h"
#include "engine/analysis/rule_info.h"
#include "engine/check_mode.h"
#include "engine/check_result.h"

namespace phishing {
namespace detail {

// Fills every collection of `result` (in the fold's order) and returns the verdict; the
// result vectors are in rule order, one result per rule.
Verdict FoldCheckResult(const analysis::MatchResults& matches, const std::vector<RuleInfo>& rules,
                        const std::vector<analysis::RuleCheckResult>& results,
                        const std::vector<RuleInfoV2>& rulesV2,
                        const std::vector<analysis::RuleCheckResult>& resultsV2, CheckMode mode,
                        CheckResult& result);

}  // namespace detail
}  // namespace phishing

#endif  // ENGINE_CHECK_FOLD_H_
