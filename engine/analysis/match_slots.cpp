#include "engine/analysis/match_slots.h"

#include <algorithm>

#include "engine/builtin_match.h"

namespace phishing {
namespace analysis {

MatchSlots::MatchSlots(const std::vector<RuleInfo>& rules) {
  for (const RuleInfo& rule : rules) {
    m_names.insert(m_names.end(), rule.matches.begin(), rule.matches.end());
  }
  std::sort(m_names.begin(), m_names.end());
  m_names.erase(std::unique(m_names.begin(), m_names.end()), m_names.end());
  m_ruleSlots.reserve(rules.size());
  for (const RuleInfo& rule : rules) {
    std::vector<uint32_t>& slots = m_ruleSlots.emplace_back();
    slots.reserve(rule.matches.size());
    for (const std::string& name : rule.matches) {
      const auto at = std::lower_bound(m_names.begin(), m_names.end(), name);
      slots.push_back(static_cast<uint32_t>(at - m_names.begin()));
    }
  }
}

MatchSlots::Found MatchSlots::Resolve(const MatchResults& matches) const {
  Found found(m_names.size());
  auto result = matches.begin();
  for (size_t slot = 0; slot < m_names.size() && result != matches.end(); ++slot) {
    while (result != matches.end() && result->first < m_names[slot]) ++result;
    if (result == matches.end() || result->first != m_names[slot]) continue;
    Found::Slot& entry = found.At(slot);
    entry.result = &result->second;
    entry.itemFlag = FirstItemFlag(result->second);
    entry.named = Match::HasName(result->second.id);
  }
  return found;
}

}  // namespace analysis
}  // namespace phishing
