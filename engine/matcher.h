// phishing::analysis::IMatcher: one builtin matcher of the matches analyser, which runs it once
// per page; GetOrAddMatchResult is the entry every matcher writes its answer into. Matchers hold
// no state that changes after construction, so any number of threads may run one matcher at
// once, each on its own page and results.
#ifndef ENGINE_MATCHER_H_
#define ENGINE_MATCHER_H_

#include <memory>
#include <string>
#include <vector>

#include "engine/analysis/match_result.h"
#include "engine/builtin_match.h"
#include "engine/data_providers/data_providers.h"
#include "engine/data_providers/session_resources.h"
#include "web_analysis/web_data_extractor.h"

namespace phishing {
namespace analysis {

class IMatcher {
 public:
  virtual ~IMatcher() = default;

  // Sets the results of the matcher's builtin matches for the page.
  virtual void Match(const std::shared_ptr<web_analysis::WebDataExtractor>& page,
                     const std::shared_ptr<IDataProviders>& providers,
                     const ISessionResources* resources, MatchResults& results) const = 0;

  // The names of the builtin matches the matcher answers.
  virtual const std::vector<std::string>& GetFeatures() const = 0;
};

// The entry under `name`; a missing one is first inserted as {id, no items, negative}.
MatchResult& GetOrAddMatchResult(Match::Value id, const std::string& name, MatchResults& results);

// The entry under the builtin match name of `id` (Match::ToString, which throws for ids 0 and
// above 8).
MatchResult& GetOrAddMatchResult(Match::Value id, MatchResults& results);

}  // namespace analysis
}  // namespace phishing

#endif  // ENGINE_MATCHER_H_
