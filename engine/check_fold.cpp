#include "engine/check_fold.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "engine/builtin_match.h"
#include "utils/hex.h"

namespace phishing {
namespace detail {
namespace {

using analysis::MatchResults;
using analysis::RuleCheckResult;

// Above these a phishing page is suspicious.
constexpr size_t kMaxPhishkits = 15;
constexpr size_t kMaxTriggeredItems = 20;

struct VerdictFlags {
  bool white = false;
  bool phishing = false;
  bool silent = false;
  bool silentItem = false;
  bool prioritySilent = false;
};

// Items under the two hash matches are digests: written as hexadecimal.
std::string ItemText(const std::string& name, const IDataProvider::Item& item) {
  if (name == Match::ToString(Match::matchHtmlByHash) ||
      name == Match::ToString(Match::matchHtmlNormalizedByHash)) {
    return utils::ToHex(item.value);
  }
  return item.value;
}

void AddExtraFields(const ExtraFieldList& fields, CheckResult& result) {
  for (const auto& [id, texts] : fields) {
    CheckResult::Texts& into = result.extraFields[id];
    into.insert(texts.begin(), texts.end());
  }
}

Volume EffectiveVolume(Volume volume, const RuleCheckResult& checked) {
  return checked.silent == 1 ? Volume::Silent : volume;
}

// Flags, extra fields and the record of one fired rule.
template <typename Rule>
void FoldFiredRule(const Rule& rule, const RuleCheckResult& checked, Priority priority,
                   VerdictFlags& flags, CheckResult& result) {
  for (const auto& feature : checked.features) {
    for (const IDataProvider::Item& item : feature->GetItems()) {
      if (!item.silent) AddExtraFields(item.extraFields, result);
    }
  }
  AddExtraFields(rule.extraFields, result);
  const Volume volume = EffectiveVolume(rule.volume, checked);
  result.triggeredRules.push_back({rule.name, rule.color, volume, priority});
  const bool black = rule.color == Color::Black;
  if (volume == Volume::Loud) {
    (black ? flags.phishing : flags.white) = true;
  } else if (black) {
    flags.silent = true;
    if (priority == Priority::High) flags.prioritySilent = true;
  }
}

void AddTriggeredItems(const RuleCheckResult& checked, bool withSilent, CheckResult& result) {
  if (checked.state != 1) return;
  for (const auto& feature : checked.features) {
    for (const IDataProvider::Item& item : feature->GetItems()) {
      if (item.silent && !withSilent) continue;
      result.triggeredItems[feature->GetName()].insert(ItemText(feature->GetName(), item));
    }
  }
}

Verdict ChooseVerdict(const VerdictFlags& flags, const CheckResult& result) {
  if (flags.phishing) {
    if (flags.white) return WHITELISTED;
    const auto phishkits = result.extraFields.find(ExtraFieldID::phishkit);
    const size_t kits = phishkits == result.extraFields.end() ? 0 : phishkits->second.size();
    if (kits > kMaxPhishkits || result.triggeredItems.size() > kMaxTriggeredItems) {
      return SUSPICIOUS;
    }
    return PHISHING;
  }
  if (flags.prioritySilent) return SILENT;
  if ((flags.silent || flags.silentItem) && !flags.white) return SILENT;
  return CLEAN;
}

}  // namespace

Verdict FoldCheckResult(const MatchResults& matches, const std::vector<RuleInfo>& rules,
                        const std::vector<RuleCheckResult>& results,
                        const std::vector<RuleInfoV2>& rulesV2,
                        const std::vector<RuleCheckResult>& resultsV2, CheckMode mode,
                        CheckResult& result) {
  VerdictFlags flags;
  for (const auto& [name, match] : matches) {
    if (match.positive) result.triggeredMatches.insert(name);
  }
  // One pass over each list; the records go into sets, so their order is of no account.
  const size_t checkedV1 = std::min(rules.size(), results.size());
  for (size_t i = 0; i < checkedV1; ++i) {
    const RuleCheckResult& checked = results[i];
    if (checked.itemFlag != 0 && rules[i].color == Color::Black) flags.silentItem = true;
    if (checked.state != 1) continue;
    FoldFiredRule(rules[i], checked, Priority::Normal, flags, result);
    AddTriggeredItems(checked, false, result);
  }
  for (size_t i = checkedV1; i < results.size(); ++i) AddTriggeredItems(results[i], false, result);
  const size_t checkedV2 = std::min(rulesV2.size(), resultsV2.size());
  for (size_t i = 0; i < checkedV2; ++i) {
    const RuleCheckResult& checked = resultsV2[i];
    if (checked.state == 1 || mode == Detailed) {
      for (const auto& feature : checked.features) {
        for (std::string& key : feature->GetKeys()) result.triggeredMatches.insert(std::move(key));
      }
    }
    if (checked.state != 1) continue;
    FoldFiredRule(rulesV2[i], checked, rulesV2[i].priority, flags, result);
    AddTriggeredItems(checked, mode == Detailed, result);
  }
  for (size_t i = checkedV2; i < resultsV2.size(); ++i) {
    AddTriggeredItems(resultsV2[i], mode == Detailed, result);
  }
  for (const auto& [name, match] : matches) {
    for (const IDataProvider::Item& item : match.items) {
      if (item.silent) result.silentItems[name].insert(ItemText(name, item));
    }
  }
  return ChooseVerdict(flags, result);
}

}  // namespace detail
}  // namespace phishing
