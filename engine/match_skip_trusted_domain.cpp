/*
 * Looks up at most two names cut from the page's host: the registrable domain, then the name one
 * label longer. The second lookup is made only if the first found nothing and the host has a label
 * to spare. Both write to the same result, so either hit makes it positive.
 */
#include "engine/match_skip_trusted_domain.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "engine/match_values_in_provider.h"
#include "utils/public_suffix.h"
#include "utils/uri.h"
#include "web_analysis/web_data_getters.h"

namespace phishing {
namespace analysis {

MatchSkipTrustedDomain::MatchSkipTrustedDomain(std::shared_ptr<ml::ITracer2> tracer)
    : ml::Traceability(std::move(tracer)),
      features{Match::ToString(Match::matchSkipTrustedDomain)} {}

void MatchSkipTrustedDomain::Match(const std::shared_ptr<web_analysis::WebDataExtractor>& page,
                                   const std::shared_ptr<IDataProviders>& providers,
                                   const ISessionResources* resources,
                                   MatchResults& results) const {
  MatchResult& result = GetOrAddMatchResult(Match::matchSkipTrustedDomain, results);

  const auto& url =
      web_analysis::GetWebDataItem<Network::Uri>(*page, web_analysis::WebDataItem::UrlParsed);
  const Network::DomainName& host = url.GetHost();
  // The result has been added by now, so a URL without a host still lists it.
  if (host.GetName().empty()) return;

  // The public-suffix rules are those of the trusted-domain matcher.
  const auto suffixes =
      providers->GetProvider(Match::GetDataProviderName(Match::matchTrustedDomain), "domainL2");
  const std::string_view registrable = utils::GetRegistrableDomain(suffixes, host.GetName());
  MatchValuesInProvider(result, registrable, {"equal"}, providers, resources, GetTracer());
  // An empty registrable domain must stop here: it would count as one label below, and the host's
  // last two labels would be looked up instead.
  if (result.positive || registrable.empty()) return;

  // With the suffix co.uk and the host a.b.example.co.uk, the registrable domain example.co.uk has
  // 2 dots, so 3 labels. 3 is less than the host's 5, so the 4-label name b.example.co.uk is
  // looked up next; the full host is not. For the host example.co.uk, 3 is not less than 3, and
  // the same name is not looked up twice.
  const size_t labels = std::count(registrable.begin(), registrable.end(), '.') + 1;
  if (labels < host.GetLevelCount()) {
    MatchValuesInProvider(result, host.GetLevel(labels + 1), {"equal"}, providers, resources,
                          GetTracer());
  }
}

}  // namespace analysis
}  // namespace phishing
