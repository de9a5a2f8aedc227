// phishing::analysis::MatchTrustedDomain: the matcher of "matchTrustedDomain",
// "matchUntrustedDomain" and "matchTrustedUrl". A host is trusted when its registrable domain
// is listed in ("trusted_domains", "domainL2"), or when it is itself a public suffix (then it is
// also a trusted URL); the public-suffix rules live in the same provider. A page with a host is
// untrusted exactly when it is not trusted. Owned by the matches analyser; no state changes
// after construction, so any number of threads may run it at once.
#ifndef ENGINE_MATCH_TRUSTED_DOMAIN_H_
#define ENGINE_MATCH_TRUSTED_DOMAIN_H_

#include <memory>
#include <string>
#include <vector>

#include "engine/matcher.h"
#include "engine/ml_tracer.h"

namespace phishing {
namespace analysis {

class MatchTrustedDomain : public IMatcher, private ml::Traceability {
 public:
  explicit MatchTrustedDomain(std::shared_ptr<ml::ITracer2> tracer);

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

#endif  // ENGINE_MATCH_TRUSTED_DOMAIN_H_
