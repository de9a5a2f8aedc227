// phishing::analysis::MatchSkipTrustedDomain: the matcher of "matchSkipTrustedDomain". The
// host's registrable domain is looked up in ("skip_trusted_domains", "equal") and, when that
// finds nothing, the registrable domain with one label more; the whole host only when it has no
// more labels than that. Owned by the matches analyser; no state changes after construction, so
// any number of threads may run it at once.
#ifndef ENGINE_MATCH_SKIP_TRUSTED_DOMAIN_H_
#define ENGINE_MATCH_SKIP_TRUSTED_DOMAIN_H_

#include <memory>
#include <string>
#include <vector>

#include "engine/matcher.h"
#include "engine/ml_tracer.h"

namespace phishing {
namespace analysis {

class MatchSkipTrustedDomain : public IMatcher, private ml::Traceability {
 public:
  explicit MatchSkipTrustedDomain(std::shared_ptr<ml::ITracer2> tracer);

  // Throws std::runtime_error "Missing value for key: 1" for a page without UrlParsed.
  void Match(const std::shared_ptr<web_analysis::WebDataExtractor>& page,
             const std::shared_ptr<IDataProviders>& providers, const ISessionResources* resources,
             MatchResults& results) const override;
  const std::vector<std::string>& GetFeatures() const override { return features; }

 private:
  std::vector<std::string> features;
};

}  // namespace analysis
}  // namespace phishing

#endif  // ENGINE_MATCH_SKIP_TRUSTED_DOMAIN_H_
