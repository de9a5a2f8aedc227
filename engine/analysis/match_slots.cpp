/*
 * Numbers the rules' distinct match names by sorted position and keeps a reverse index from each
 * number to the rules listing it. For a page, Resolve fills a Found by these numbers, and Screen
 * then walks the rules behind the present results, counting positives. Screen needs a Found
 * resolved by the same MatchSlots, because it reads one slot per name.
 */
#include "engine/analysis/match_slots.h"

#include <algorithm>

#include "engine/builtin_match.h"

namespace phishing {
namespace analysis {

MatchSlots::MatchSlots(const std::vector<RuleInfo>& rules) {
  for (const RuleInfo& rule : rules) {
    m_names.insert(m_names.end(), rule.matches.begin(), rule.matches.end());
  }
  // The unique step, the binary search below and the merge in Resolve all depend on this order.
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
  // Rules without a name are always checked: their bits start set.
  m_needed.reserve(rules.size());
  m_alwaysChecked.assign((rules.size() + 63) / 64, 0);
  // Counts go in one place up, so the running sum turns them into start offsets: slots listed 2, 1
  // and 3 times give 0, 2, 3, 6.
  m_firstUser.assign(m_names.size() + 1, 0);
  for (size_t i = 0; i < rules.size(); ++i) {
    m_needed.push_back(static_cast<uint32_t>(m_ruleSlots[i].size()));
    if (rules[i].name.empty() || m_ruleSlots[i].empty()) {
      m_alwaysChecked[i / 64] |= uint64_t{1} << (i % 64);
    }
    for (const uint32_t slot : m_ruleSlots[i]) ++m_firstUser[slot + 1];
  }
  for (size_t slot = 0; slot < m_names.size(); ++slot) m_firstUser[slot + 1] += m_firstUser[slot];
  m_users.resize(m_firstUser.back());
  std::vector<uint32_t> next(m_firstUser.begin(), m_firstUser.end() - 1);
  for (size_t i = 0; i < rules.size(); ++i) {
    for (const uint32_t slot : m_ruleSlots[i]) m_users[next[slot]++] = static_cast<uint32_t>(i);
  }
}

// Work in the users of the present results only, not in every rule.
void MatchSlots::Screen(const Found& found, std::vector<uint32_t>& check,
                        std::vector<uint32_t>& flagged) const {
  std::vector<uint64_t> checked = m_alwaysChecked;
  std::vector<uint32_t> passed(m_needed.size(), 0);
  flagged.clear();
  auto mark = [&](uint32_t rule) { checked[rule / 64] |= uint64_t{1} << (rule % 64); };
  for (size_t slot = 0; slot < m_names.size(); ++slot) {
    const Found::Slot& entry = found.At(slot);
    if (entry.result == nullptr) continue;
    const uint32_t* begin = m_users.data() + m_firstUser[slot];
    const uint32_t* end = m_users.data() + m_firstUser[slot + 1];
    // Comes before the positive test, since a silent item flags the rule even when the result is
    // negative.
    if (entry.itemFlag != 0) flagged.insert(flagged.end(), begin, end);
    if (!entry.result->positive) continue;
    for (const uint32_t* rule = begin; rule != end; ++rule) {
      // A rule listing one name twice needs 2 and stands twice among the slot's users, so a single
      // positive result completes it.
      if (!entry.named || ++passed[*rule] == m_needed[*rule]) mark(*rule);
    }
  }
  check.clear();
  for (size_t word = 0; word < checked.size(); ++word) {
    // Each step clears the lowest set bit, which keeps the rules ascending: bits 1 and 3 of word 1
    // give rules 65 and 67.
    for (uint64_t bits = checked[word]; bits != 0; bits &= bits - 1) {
      check.push_back(static_cast<uint32_t>(word * 64 + __builtin_ctzll(bits)));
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
