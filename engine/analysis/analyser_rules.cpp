#include "engine/analysis/analyser_rules.h"

#include <list>
#include <stdexcept>
#include <utility>

#include "engine/builtin_match.h"

namespace phishing {
namespace analysis {
namespace {

// `find(k)` is the page's result of the rule's k-th listed name, null when it has none.
template <typename Find>
RuleCheckResult CheckListed(const RuleInfo& rule, const Find& find) {
  if (rule.name.empty()) throw std::runtime_error("Rule name is empty");
  if (rule.matches.empty()) throw std::runtime_error("Matches list is empty");

  RuleCheckResult result;
  bool allPositive = true;
  std::vector<std::shared_ptr<IFeatureInfo>> features;
  // Stops once the rule is known not to trigger and the item flag is known.
  for (size_t k = 0; k < rule.matches.size(); ++k) {
    const MatchResult* match = find(k);
    if (match == nullptr) {
      allPositive = false;
    } else {
      if (result.itemFlag == 0) result.itemFlag = FirstItemFlag(*match);
      allPositive = allPositive && match->positive;
      if (allPositive) {
        std::list<IDataProvider::Item> items = match->items;
        features.push_back(MakeFeatureInfo(Match::ToString(match->id), std::move(items), false));
      }
    }
    if (!allPositive && result.itemFlag != 0) break;
  }
  if (allPositive) {
    result.state = 1;
    result.features = std::move(features);
  }
  return result;
}

}  // namespace

AnalyserRules::AnalyserRules(std::shared_ptr<ml::ITracer2>&& tracer)
    : ml::Traceability(std::move(tracer)) {}

RuleCheckResult AnalyserRules::CheckRule(const RuleInfo& rule, const MatchResults& matches) {
  return CheckListed(rule, [&](size_t k) -> const MatchResult* {
    const auto found = matches.find(rule.matches[k]);
    return found == matches.end() ? nullptr : &found->second;
  });
}

// CheckListed over the page's slot table: each result's item flag and its feature record are
// worked out once per page, not once per rule that lists it. A result whose id has no name goes
// the way of CheckListed, which throws where the check by name does.
RuleCheckResult AnalyserRules::CheckRuleBySlots(const RuleInfo& rule, const MatchResults& matches,
                                                const std::vector<uint32_t>& slots,
                                                const MatchSlots::Found& found) {
  if (rule.name.empty() || rule.matches.empty()) return CheckRule(rule, matches);

  RuleCheckResult result;
  bool allPositive = true;
  for (const uint32_t slot : slots) {
    const MatchSlots::Found::Slot& entry = found.At(slot);
    if (entry.result == nullptr) {
      allPositive = false;
    } else {
      result.itemFlag |= entry.itemFlag;
      allPositive = allPositive && entry.result->positive;
      if (allPositive && !entry.named) {
        return CheckListed(rule, [&](size_t k) { return found[slots[k]]; });
      }
    }
    if (!allPositive && result.itemFlag != 0) break;
  }
  if (!allPositive) return result;
  result.state = 1;
  result.features.reserve(slots.size());
  for (const uint32_t slot : slots) {
    const MatchSlots::Found::Slot& entry = found.At(slot);
    if (!entry.feature) {
      std::list<IDataProvider::Item> items = entry.result->items;
      entry.feature = MakeFeatureInfo(Match::ToString(entry.result->id), std::move(items), false);
    }
    result.features.push_back(entry.feature);
  }
  return result;
}

}  // namespace analysis
}  // namespace phishing
