// phishing::analysis::MatchSubstrings: the matcher of "matchHasSubstringsNormalized". The HTML
// text of the page (trimmed lines, no blank lines) is looked up in the "substrings" provider
// under "equal", "include" and "regex-default", always all three; pages that are not HTML are
// not looked up. Owned by the matches analyser; no state changes after construction, so any
// number of threads may run it at once.
#ifndef ENGINE_MATCH_SUBSTRINGS_H_
#define ENGINE_MATCH_SUBSTRINGS_H_

#include <memory>
#include <string>
#include <vector>

#include "engine/matcher.h"
#include "engine/ml_tracer.h"

namespace phishing {
namespace analysis {

class MatchSubstrings : public IMatcher, private ml::Traceability {
 public:
  explicit MatchSubstrings(std::shared_ptr<ml::ITracer2> tracer);

  // Throws std::runtime_error "Missing value for key: 35" for a page without ContentType.
  void Match(const std::shared_ptr<web_analysis::WebDataExtractor>& page,
             const std::shared_ptr<IDataProviders>& providers, const ISessionResources* resources,
             MatchResults& results) const override;
  const std::vector<std::string>& GetFeatures() const override { return features; }

 private:
  std::vector<std::string> features;
};

}  // namespace analysis
}  // namespace phishing

#endif  // ENGINE_MATCH_SUBSTRINGS_H_
