// Whether a page's match results whitelist it, and the stop strategy that ends the matcher run
// of a verdict check as soon as they do. The strategy holds no data: any thread.
#ifndef ENGINE_STOP_ON_WHITELISTED_STRATEGY_H_
#define ENGINE_STOP_ON_WHITELISTED_STRATEGY_H_

#include "engine/analyser_matches.h"
#include "engine/analysis/match_result.h"

namespace phishing {
namespace analysis {

// True when "matchTrustedDomain" is positive, else when "matchTrustedUrl" is.
bool IsWhitelistedByMatches(const MatchResults& results);

// Stops once the trusted-domain matcher has run and whitelisted the page.
class StopOnWhitelistedStrategy : public IAnalyserMatches::IStopStrategy {
 public:
  bool ShouldStop(const MatchResults& results) const override;
};

}  // namespace analysis
}  // namespace phishing

#endif  // ENGINE_STOP_ON_WHITELISTED_STRATEGY_H_
