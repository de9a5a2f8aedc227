#include "engine/analyser_matches.h"

#include <map>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/match_html_by_hash.h"
#include "engine/match_skip_trusted_domain.h"
#include "engine/match_substrings.h"
#include "engine/match_templates.h"
#include "engine/match_trusted_domain.h"
#include "engine/matcher.h"
#include "engine/url_mask.h"
#include "utils/message_builder.h"
#include "utils/uri.h"
#include "web_analysis/web_data_getters.h"

namespace phishing {
namespace analysis {

using web_analysis::WebDataExtractor;
using web_analysis::WebDataItem;

struct AnalyserMatches::Impl {
  std::shared_ptr<ml::ITracer2> tracer;
  std::shared_ptr<DataProvidersImpl> providers;
  std::vector<std::unique_ptr<IMatcher>> matchers;  // in run order
  // Which matcher answers each builtin match name; the views point into the matchers' lists.
  std::map<std::string_view, const IMatcher*> features;
  std::shared_ptr<Settings> settings;
};

namespace {

const Network::Uri& ReadUrl(WebDataExtractor& page) {
  return web_analysis::GetWebDataItem<Network::Uri>(page, WebDataItem::UrlParsed);
}

[[noreturn]] void ThrowUnsupported(const char* what, const Network::Uri& url) {
  throw std::runtime_error(std::string("Not supported url (") + what +
                           "): " + MaskUrlPassword(url.GetUrl()));
}

void CheckMatchUrl(const Network::Uri& url) {
  const std::string& scheme = url.GetScheme();
  if (scheme == "http" || scheme == "https") {
    if (url.GetHost().GetLevelCount() < 2) ThrowUnsupported("domain levels", url);
  } else if (scheme != "blob") {
    ThrowUnsupported("scheme", url);
  }
}

constexpr int kParsedUrlLevel = 700;

void TraceParsedUrl(ml::ITracer2& tracer, const Network::Uri& url) {
  MessageBuilder message;
  message.Append("Successfully parsed URL. Scheme: ")
      .Append(url.GetScheme())
      .Append(", Domain: ")
      .Append(url.GetHost().GetName())
      .Append(", Path: ")
      .Append(url.GetPath());
  ml::TraceLine(tracer, kParsedUrlLevel).Write(message.Text());
}

// Called while an exception is in flight: nothing may escape from here.
void TraceFailedPage(ml::ITracer2& tracer, WebDataExtractor& page) noexcept {
  try {
    const auto* url = web_analysis::GetWebDataItemPtr<std::string>(page, WebDataItem::Url);
    const std::string text = url != nullptr ? MaskUrlPassword(*url) : std::string();
    ml::TraceLine(tracer, 300).Write("url=[" + text + "]");
  } catch (...) {
  }
}

}  // namespace

AnalyserMatches::AnalyserMatches(const std::shared_ptr<ISettings>& settings,
                                 std::shared_ptr<ml::ITracer2> tracer)
    : ml::Traceability(tracer), impl(std::make_unique<Impl>()) {
  impl->tracer = std::move(tracer);
  impl->settings = std::dynamic_pointer_cast<Settings>(settings);
  if (impl->settings == nullptr) throw std::runtime_error("settings.get() == nullptr");
  impl->providers = std::make_shared<DataProvidersImpl>(impl->settings->GetProviders());

  impl->matchers.push_back(std::make_unique<MatchTrustedDomain>(impl->tracer));
  impl->matchers.push_back(std::make_unique<MatchSkipTrustedDomain>(impl->tracer));
  impl->matchers.push_back(
      std::make_unique<MatchTemplates>(impl->settings->GetTemplates(), impl->tracer));
  impl->matchers.push_back(std::make_unique<MatchSubstrings>(impl->tracer));
  impl->matchers.push_back(std::make_unique<MatchHtmlByHash>(impl->tracer));
  for (const auto& matcher : impl->matchers) {
    for (const std::string& name : matcher->GetFeatures()) {
      impl->features.emplace(name, matcher.get());  // the first matcher of a name keeps it
    }
  }
}

AnalyserMatches::~AnalyserMatches() = default;

MatchResults AnalyserMatches::Match(const std::shared_ptr<WebDataExtractor>& page,
                                    const ISessionResources* resources,
                                    const std::shared_ptr<IStopStrategy>& stop) const {
  MatchResults results;
  try {
    RunMatchers(page, resources, stop, results);
  } catch (...) {
    if (Tracer() != nullptr) TraceFailedPage(*Tracer(), *page);
    throw;
  }
  return results;
}

void AnalyserMatches::RunMatchers(const std::shared_ptr<WebDataExtractor>& page,
                                  const ISessionResources* resources,
                                  const std::shared_ptr<IStopStrategy>& stop,
                                  MatchResults& results) const {
  const Network::Uri& url = ReadUrl(*page);
  CheckMatchUrl(url);
  if (ml::ITracer2* tracer = Tracer(kParsedUrlLevel)) TraceParsedUrl(*tracer, url);
  for (const auto& matcher : impl->matchers) {
    if (stop != nullptr && stop->ShouldStop(results)) break;
    matcher->Match(page, impl->providers, resources, results);
  }
}

MatchResult AnalyserMatches::MatchFeature(const std::shared_ptr<WebDataExtractor>& page,
                                          const ISessionResources* resources,
                                          const std::string& name) const {
  const Network::Uri& url = ReadUrl(*page);
  if (url.GetScheme() != "blob" && url.GetHost().GetLevelCount() < 2) {
    throw std::runtime_error("Url must contain at least a second-level domain or a blob scheme");
  }
  const auto matcher = impl->features.find(name);
  if (matcher == impl->features.end()) {
    throw std::runtime_error("Cannot find matcher for feature: " + name);
  }
  MatchResults results;
  matcher->second->Match(page, impl->providers, resources, results);
  const auto result = results.find(name);
  if (result == results.end()) {
    throw std::runtime_error("Logic error: had not result for feature: " + name);
  }
  return result->second;
}

std::shared_ptr<IDataProviders> AnalyserMatches::GetDataProviders() const {
  return impl->providers;
}

}  // namespace analysis
}  // namespace phishing
