/*
 * Looks matchers up in a run's results by the text of their id, to tell whether the page counts as
 * trusted.
 */
#include "engine/stop_on_whitelisted_strategy.h"

#include <string>

#include "engine/builtin_match.h"

namespace phishing {
namespace analysis {

namespace {

// An id with no entry in the results counts as not positive.
bool IsPositive(const MatchResults& results, Match::Value id) {
  const auto found = results.find(Match::ToString(id));
  return found != results.end() && found->second.positive;
}

}  // namespace

bool IsWhitelistedByMatches(const MatchResults& results) {
  return IsPositive(results, Match::matchTrustedDomain) ||
         IsPositive(results, Match::matchTrustedUrl);
}

bool StopOnWhitelistedStrategy::ShouldStop(const MatchResults& results) const {
  return IsWhitelistedByMatches(results) &&
         results.count(Match::ToString(Match::matchTrustedUrl)) != 0;
}

}  // namespace analysis
}  // namespace phishing
