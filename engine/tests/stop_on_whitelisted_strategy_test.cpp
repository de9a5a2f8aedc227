#include "engine/stop_on_whitelisted_strategy.h"

#include <gtest/gtest.h>

#include "testing/engine/match_results_builder.h"

namespace phishing {
namespace analysis {
namespace {

using testing::MatchResultsBuilder;

TEST(StopOnWhitelistedStrategyTest, WhitelistedByTrustedDomainOrTrustedUrl) {
  struct Case {
    const char* name;
    MatchResults results;
    bool whitelisted;
    bool stop;
  };
  const Case cases[] = {
      {"empty", {}, false, false},
      {"trusted domain before the trusted URL entry",
       MatchResultsBuilder().Add(Match::matchTrustedDomain, true).Build(), true, false},
      {"trusted domain",
       MatchResultsBuilder()
           .Add(Match::matchTrustedDomain, true)
           .Add(Match::matchTrustedUrl, false)
           .Build(),
       true, true},
      {"trusted URL",
       MatchResultsBuilder()
           .Add(Match::matchTrustedDomain, false)
           .Add(Match::matchTrustedUrl, true)
           .Build(),
       true, true},
      {"trusted URL alone", MatchResultsBuilder().Add(Match::matchTrustedUrl, true).Build(), true,
       true},
      {"neither",
       MatchResultsBuilder()
           .Add(Match::matchTrustedDomain, false, {{"quiet.example", true}})
           .Add(Match::matchTrustedUrl, false)
           .Add(Match::matchSkipTrustedDomain, true)
           .Add(Match::matchUntrustedDomain, true)
           .Build(),
       false, false},
  };
  const StopOnWhitelistedStrategy strategy;
  for (const Case& c : cases) {
    EXPECT_EQ(IsWhitelistedByMatches(c.results), c.whitelisted) << c.name;
    EXPECT_EQ(strategy.ShouldStop(c.results), c.stop) << c.name;
  }
}

}  // namespace
}  // namespace analysis
}  // namespace phishing
