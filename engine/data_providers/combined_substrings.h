// phishing::data_providers::CombinedSubstrings: one substring automaton over the strings of
// several inclusion providers, so that a page text read by all of them is scanned once. A scan
// answers, for each member, what the member's own automaton would: the indexes of its strings
// that occur in the text, ascending. Built once while the databases load, then only read: any
// number of threads may scan it at once.
#ifndef ENGINE_DATA_PROVIDERS_COMBINED_SUBSTRINGS_H_
#define ENGINE_DATA_PROVIDERS_COMBINED_SUBSTRINGS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/data_providers/substring_automaton.h"

namespace phishing {
namespace data_providers {

class CombinedSubstrings {
 public:
  // `members[m]` are the strings of member m in its own index order. Throws what
  // SubstringAutomaton throws.
  explicit CombinedSubstrings(const std::vector<std::vector<std::string_view>>& members);

  // The finds of every member in `text`, laid out for Of.
  std::vector<uint32_t> FindAll(std::string_view text) const;
  // Member `member`'s indexes in what FindAll answered: [first, second), ascending.
  std::pair<const uint32_t*, const uint32_t*> Of(const std::vector<uint32_t>& found,
                                                 uint32_t member) const;

  size_t MemberCount() const { return m_memberCount; }
  // Heap bytes of the automaton and of the member tags, for the benchmarks.
  size_t MemoryBytes() const;

 private:
  // The distinct strings of all members, and for each the (member, index) pairs it stands for:
  // those of distinct string d are [firstTag[d], firstTag[d + 1]).
  struct Distinct {
    std::vector<std::string_view> strings;
    std::vector<uint32_t> firstTag;
    std::vector<uint32_t> tagMember;
    std::vector<uint32_t> tagIndex;
  };
  static Distinct MakeDistinct(const std::vector<std::vector<std::string_view>>& members);
  CombinedSubstrings(Distinct distinct, size_t memberCount);

  uint32_t m_memberCount;
  SubstringAutomaton m_automaton;
  std::vector<uint32_t> m_firstTag;
  std::vector<uint32_t> m_tagMember;
  std::vector<uint32_t> m_tagIndex;
};

}  // namespace data_providers
}  // namespace phishing

#endif  // ENGINE_DATA_PROVIDERS_COMBINED_SUBSTRINGS_H_
