/*
 * Finds or creates the entry of a match by name; an entry already there is returned as it is, with
 * its own id and items, whatever id is passed.
 */
#include "engine/matcher.h"

namespace phishing {
namespace analysis {

MatchResult& GetOrAddMatchResult(Match::Value id, const std::string& name, MatchResults& results) {
  auto entry = results.find(name);
  if (entry == results.end()) entry = results.emplace(name, MatchResult{id, {}, false}).first;
  return entry->second;
}

MatchResult& GetOrAddMatchResult(Match::Value id, MatchResults& results) {
  return GetOrAddMatchResult(id, Match::ToString(id), results);
}

}  // namespace analysis
}  // namespace phishing
