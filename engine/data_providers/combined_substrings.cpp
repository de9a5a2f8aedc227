#include "engine/data_providers/combined_substrings.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

namespace phishing {
namespace data_providers {

CombinedSubstrings::Distinct CombinedSubstrings::MakeDistinct(
    const std::vector<std::vector<std::string_view>>& members) {
  Distinct distinct;
  size_t total = 0;
  for (const auto& strings : members) total += strings.size();
  if (total >= UINT32_MAX) throw std::length_error("Substring automaton: too many states");
  // Equal strings of several members become one pattern: the automaton answers only the first
  // of equal patterns. Of equal strings within one member, only the first is tagged, as its own
  // automaton would answer.
  constexpr uint32_t kRepeat = UINT32_MAX;
  std::unordered_map<std::string_view, uint32_t> ids;
  ids.reserve(total);
  std::vector<uint32_t> idOf;
  idOf.reserve(total);
  std::vector<uint32_t> lastMember;
  for (uint32_t member = 0; member < members.size(); ++member) {
    for (std::string_view s : members[member]) {
      const auto [it, added] = ids.emplace(s, static_cast<uint32_t>(distinct.strings.size()));
      if (added) {
        distinct.strings.push_back(s);
        lastMember.push_back(kRepeat);
      }
      const bool repeat = lastMember[it->second] == member;
      lastMember[it->second] = member;
      idOf.push_back(repeat ? kRepeat : it->second);
    }
  }
  // The tags grouped by distinct string, counted first; in member then index order within one.
  distinct.firstTag.assign(distinct.strings.size() + 1, 0);
  for (const uint32_t id : idOf) {
    if (id != kRepeat) ++distinct.firstTag[id + 1];
  }
  for (size_t d = 1; d < distinct.firstTag.size(); ++d) {
    distinct.firstTag[d] += distinct.firstTag[d - 1];
  }
  std::vector<uint32_t> next(distinct.firstTag.begin(), distinct.firstTag.end() - 1);
  distinct.tagMember.resize(distinct.firstTag.back());
  distinct.tagIndex.resize(distinct.firstTag.back());
  size_t at = 0;
  for (uint32_t member = 0; member < members.size(); ++member) {
    for (uint32_t index = 0; index < members[member].size(); ++index, ++at) {
      if (idOf[at] == kRepeat) continue;
      const uint32_t tag = next[idOf[at]]++;
      distinct.tagMember[tag] = member;
      distinct.tagIndex[tag] = index;
    }
  }
  return distinct;
}

CombinedSubstrings::CombinedSubstrings(const std::vector<std::vector<std::string_view>>& members)
    : CombinedSubstrings(MakeDistinct(members), members.size()) {}

CombinedSubstrings::CombinedSubstrings(Distinct distinct, size_t memberCount)
    : m_memberCount(static_cast<uint32_t>(memberCount)),
      m_automaton(distinct.strings),
      m_firstTag(std::move(distinct.firstTag)),
      m_tagMember(std::move(distinct.tagMember)),
      m_tagIndex(std::move(distinct.tagIndex)) {}

// The answer is m_memberCount + 1 offsets, then each member's indexes from its offset to the
// next.
std::vector<uint32_t> CombinedSubstrings::FindAll(std::string_view text) const {
  const std::vector<uint32_t> hits = m_automaton.FindAll(text);
  const uint32_t head = m_memberCount + 1;
  // Most texts hold none of the strings: every member's part is empty.
  if (hits.empty()) return std::vector<uint32_t>(head, head);
  std::vector<uint32_t> found(head, 0);
  for (const uint32_t d : hits) {
    for (uint32_t tag = m_firstTag[d]; tag < m_firstTag[d + 1]; ++tag)
      ++found[m_tagMember[tag] + 1];
  }
  found[0] = head;
  for (uint32_t member = 1; member < head; ++member) found[member] += found[member - 1];
  found.resize(found[m_memberCount]);
  std::vector<uint32_t> next(found.begin(), found.begin() + m_memberCount);
  for (const uint32_t d : hits) {
    for (uint32_t tag = m_firstTag[d]; tag < m_firstTag[d + 1]; ++tag) {
      found[next[m_tagMember[tag]]++] = m_tagIndex[tag];
    }
  }
  // A string shared with an earlier member has a lower pattern number than the member's own
  // order gives it.
  for (uint32_t member = 0; member < m_memberCount; ++member) {
    std::sort(found.begin() + found[member], found.begin() + found[member + 1]);
  }
  return found;
}

std::pair<const uint32_t*, const uint32_t*> CombinedSubstrings::Of(
    const std::vector<uint32_t>& found, uint32_t member) const {
  return {found.data() + found[member], found.data() + found[member + 1]};
}

size_t CombinedSubstrings::MemoryBytes() const {
  return m_automaton.MemoryBytes() +
         (m_firstTag.capacity() + m_tagMember.capacity() + m_tagIndex.capacity()) *
             sizeof(uint32_t);
}

}  // namespace data_providers
}  // namespace phishing
