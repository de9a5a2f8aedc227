// The prefilter of the regular-expression provider: for each rule pattern, literals of which
// every match holds at least one; a text that holds none of a pattern's literals cannot match
// it, so the pattern need not run there. One substring automaton finds the literals of every
// pattern in one pass over a text. A pattern anchored at the text's start is told by the first
// byte of the text instead (and the first after each byte of invalid UTF-8, where a match may
// begin afresh), where the bytes its matches may begin with can be read: most lookups then
// scan no automaton. Patterns that can be told neither way run on every text. Built
// once, then only read: any number of threads may ask it at once.
#ifndef ENGINE_DATA_PROVIDERS_REGEX_PREFILTER_H_
#define ENGINE_DATA_PROVIDERS_REGEX_PREFILTER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data_providers/substring_automaton.h"

namespace phishing {
namespace data_providers {

// What a match of a rule pattern (as utils::regex::pcre2::CompileRulePattern compiles it) must
// contain: for each branch of its top-level alternation, literals that every match of that
// branch holds, compared without ASCII case (they are given in lower case). A text can match
// the pattern only when it holds all the literals of some branch. A branch keeps its three
// longest literal runs. std::nullopt when some branch has none, or when the pattern uses what
// the reading does not follow (quoting, comments, extended mode, verbs, callouts, back
// references, recursion and some escapes): such a pattern runs on every text.
using Branches = std::vector<std::vector<std::string>>;
std::optional<Branches> RequiredLiterals(std::string_view rulePattern);

class RegexPrefilter {
 public:
  // `patterns` are rule patterns in the order the provider tries them.
  explicit RegexPrefilter(const std::vector<std::string_view>& patterns);

  // Positions in that order, ascending, of the patterns that may match `text`: those with a
  // branch whose literals are all in it or whose first bytes hold a byte where a match may
  // begin, and those told neither way; for the empty text, the patterns with a branch without
  // literals.
  std::vector<uint32_t> Candidates(std::string_view text) const;

 private:
  uint32_t m_patternCount = 0;
  std::vector<uint32_t> m_always;           // positions of the patterns told neither way
  std::vector<uint32_t> m_withoutLiterals;  // ... of those with a branch without literals
  // The anchored patterns with a branch that may begin with byte b:
  // m_firstBytePatterns[m_firstByteBegin[b], m_firstByteBegin[b + 1]), ascending.
  std::vector<uint32_t> m_firstByteBegin;
  std::vector<uint32_t> m_firstBytePatterns;
  // Branch b (a branch told by its literals) belongs to the pattern at m_branchPattern[b] and has
  // m_branchNeeds[b] literals.
  std::vector<uint32_t> m_branchPattern;
  std::vector<uint32_t> m_branchNeeds;
  SubstringAutomaton m_literals;  // the distinct literals
  // The branches that need literal l: m_users[m_firstUser[l], m_firstUser[l + 1]).
  std::vector<uint32_t> m_firstUser;
  std::vector<uint32_t> m_users;

  struct Tables;
  static Tables MakeTables(const std::vector<std::string_view>& patterns);
  explicit RegexPrefilter(Tables tables);
};

}  // namespace data_providers
}  // namespace phishing

#endif  // ENGINE_DATA_PROVIDERS_REGEX_PREFILTER_H_
