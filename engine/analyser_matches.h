// phishing::analysis::IAnalyserMatches and AnalyserMatches: the matches analyser of one loaded
// database set. It runs the builtin matchers over a page in a fixed order and collects their
// results, or answers one builtin match on its own for the service's whitelist questions. It is
// built once from the filled matcher settings and then only read: any number of threads may
// call Match and MatchFeature at once, each with its own session resources.
#ifndef ENGINE_ANALYSER_MATCHES_H_
#define ENGINE_ANALYSER_MATCHES_H_

#include <boost/core/noncopyable.hpp>
#include <memory>
#include <string>

#include "engine/analyser_matches_settings.h"
#include "engine/analysis/match_result.h"
#include "engine/data_providers/data_providers.h"
#include "engine/data_providers/session_resources.h"
#include "engine/ml_tracer.h"
#include "web_analysis/web_data_extractor.h"

namespace phishing {
namespace analysis {

class IAnalyserMatches {
 public:
  using ISettings = IAnalyserMatchesSettings;

  // Decides, before each matcher, whether the run goes on.
  class IStopStrategy {
   public:
    virtual ~IStopStrategy() = default;
    virtual bool ShouldStop(const MatchResults& results) const = 0;
  };

  virtual ~IAnalyserMatches() = default;

  // The results of every matcher that ran; `stop` may be empty. Throws for an unsupported URL
  // and passes on what the page items and matchers throw.
  virtual MatchResults Match(const std::shared_ptr<web_analysis::WebDataExtractor>& page,
                             const ISessionResources* resources,
                             const std::shared_ptr<IStopStrategy>& stop) const = 0;
  // The result of one builtin match, from its matcher alone.
  virtual MatchResult MatchFeature(const std::shared_ptr<web_analysis::WebDataExtractor>& page,
                                   const ISessionResources* resources,
                                   const std::string& name) const = 0;
  // The provider directory the matchers read; custom features share it.
  virtual std::shared_ptr<IDataProviders> GetDataProviders() const = 0;
};

class AnalyserMatches : private boost::noncopyable,
                        public IAnalyserMatches,
                        private ml::Traceability {
 public:
  using Settings = AnalyserMatchesSettings;

  // Throws std::runtime_error "settings.get() == nullptr" unless `settings` is a Settings.
  AnalyserMatches(const std::shared_ptr<ISettings>& settings, std::shared_ptr<ml::ITracer2> tracer);
  ~AnalyserMatches() override;

  // Only "http" and "https" URLs whose host has two labels or more, and "blob" URLs, are
  // checked (the scheme compared byte for byte): otherwise "Not supported url (scheme): " or
  // "Not supported url (domain levels): " and the URL. Any failure is traced at level 300 as
  // "url=[<URL>]" and passed on unchanged.
  MatchResults Match(const std::shared_ptr<web_analysis::WebDataExtractor>& page,
                     const ISessionResources* resources,
                     const std::shared_ptr<IStopStrategy>& stop) const override;
  // Throws "Url must contain at least a second-level domain or a blob scheme", "Cannot find
  // matcher for feature: <name>" and "Logic error: had not result for feature: <name>" (the
  // template matcher keys its results by template name). Writes no trace.
  MatchResult MatchFeature(const std::shared_ptr<web_analysis::WebDataExtractor>& page,
                           const ISessionResources* resources,
                           const std::string& name) const override;
  std::shared_ptr<IDataProviders> GetDataProviders() const override;

 private:
  struct Impl;

  void RunMatchers(const std::shared_ptr<web_analysis::WebDataExtractor>& page,
                   const ISessionResources* resources, const std::shared_ptr<IStopStrategy>& stop,
                   MatchResults& results) const;

  std::unique_ptr<Impl> impl;
};

}  // namespace analysis
}  // namespace phishing

#endif  // ENGINE_ANALYSER_MATCHES_H_
