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
  m_needed.reserve(rules.size());
  m_firstUser.assign(m_names.size() + 1, 0);
  for (size_t i = 0; i < rules.size(); ++i) {
    m_needed.push_back(rules[i].name.empty() ? 0 : static_cast<uint32_t>(m_ruleSlots[i].size()));
    for (const uint32_t slot : m_ruleSlots[i]) ++m_firstUser[slot + 1];
  }
  for (size_t slot = 0; slot < m_names.size(); ++slot) m_firstUser[slot + 1] += m_firstUser[slot];
  m_users.resize(m_firstUser.back());
  std::vector<uint32_t> next(m_firstUser.begin(), m_firstUser.end() - 1);
  for (size_t i = 0; i < rules.size(); ++i) {
    for (const uint32_t slot : m_ruleSlots[i]) m_users[next[slot]++] = static_cast<uint32_t>(i);
  }
}

void MatchSlots::Screen(const Found& found, std::vector<uint32_t>& check,
                        std::vector<uint8_t>& itemFlags) const {
  constexpr uint8_t kItemFlag = 1;
  constexpr uint8_t kChecked = 2;  // lists a positive result whose id has no name
  std::vector<uint32_t> passed(m_needed.size(), 0);
  itemFlags.assign(m_needed.size(), 0);
  for (size_t slot = 0; slot < m_names.size(); ++slot) {
    const Found::Slot& entry = found.At(slot);
    if (entry.result == nullptr) continue;
    const bool positive = entry.result->positive;
    const uint8_t flags = static_cast<uint8_t>((entry.itemFlag != 0 ? kItemFlag : 0) |
                                               (positive && !entry.named ? kChecked : 0));
    for (uint32_t u = m_firstUser[slot]; u < m_firstUser[slot + 1]; ++u) {
      const uint32_t rule = m_users[u];
      passed[rule] += positive ? 1 : 0;
      itemFlags[rule] |= flags;
    }
  }
  check.clear();
  for (size_t rule = 0; rule < m_needed.size(); ++rule) {
    if (passed[rule] >= m_needed[rule] || (itemFlags[rule] & kChecked) != 0) {
      check.push_back(static_cast<uint32_t>(rule));
    }
    itemFlags[rule] &= kItemFlag;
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
