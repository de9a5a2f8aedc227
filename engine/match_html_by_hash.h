// phishing::analysis::MatchHtmlByHash: the matcher of "matchHtmlByHash" and
// "matchHtmlNormalizedByHash". The SHA-256 of the raw body and the normalised-HTML hash of an
// HTML page are looked up, as 32 raw bytes, in ("html_hashes", "equal") and
// ("html_hashes_normalized", "equal"). Owned by the matches analyser; no state changes after
// construction, so any number of threads may run it at once.
#ifndef ENGINE_MATCH_HTML_BY_HASH_H_
#define ENGINE_MATCH_HTML_BY_HASH_H_

#include <memory>
#include <string>
#include <vector>

#include "engine/matcher.h"
#include "engine/ml_tracer.h"
#include "web_analysis/web_data_item.h"

namespace phishing {
namespace analysis {

class MatchHtmlByHash : public IMatcher, private ml::Traceability {
 public:
  explicit MatchHtmlByHash(std::shared_ptr<ml::ITracer2> tracer);

  // Throws std::runtime_error "Missing value for key: 35" for a page without ContentType.
  void Match(const std::shared_ptr<web_analysis::WebDataExtractor>& page,
             const std::shared_ptr<IDataProviders>& providers, const ISessionResources* resources,
             MatchResults& results) const override;
  const std::vector<std::string>& GetFeatures() const override { return features; }

 private:
  // Sets the result of `id` from the digest item `key` of an HTML page.
  void MatchDigest(Match::Value id, web_analysis::WebDataItem key,
                   web_analysis::WebDataExtractor& page,
                   const std::shared_ptr<IDataProviders>& providers,
                   const ISessionResources* resources, MatchResults& results) const;

  std::vector<std::string> features;
};

}  // namespace analysis
}  // namespace phishing

#endif  // ENGINE_MATCH_HTML_BY_HASH_H_
