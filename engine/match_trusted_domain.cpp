/*
 * Sorts a page's host into trusted or untrusted with one provider list, "domainL2", which serves
 * both as the public-suffix rules and as the list of trusted names. A host that is itself a public
 * suffix is trusted outright; for others the registrable domain decides. The untrusted result is
 * derived last, as the opposite of the trusted one.
 */
#include "engine/match_trusted_domain.h"

#include <string_view>
#include <utility>

#include "engine/match_values_in_provider.h"
#include "utils/public_suffix.h"
#include "utils/uri.h"
#include "web_analysis/web_data_getters.h"

namespace phishing {
namespace analysis {

MatchTrustedDomain::MatchTrustedDomain(std::shared_ptr<ml::ITracer2> tracer)
    : ml::Traceability(std::move(tracer)),
      features{Match::ToString(Match::matchTrustedDomain),
               Match::ToString(Match::matchUntrustedDomain),
               Match::ToString(Match::matchTrustedUrl)} {}

void MatchTrustedDomain::Match(const std::shared_ptr<web_analysis::WebDataExtractor>& page,
                               const std::shared_ptr<IDataProviders>& providers,
                               const ISessionResources* resources, MatchResults& results) const {
  // All three references are held at once, so MatchResults must keep them valid while further
  // entries are added.
  MatchResult& trusted = GetOrAddMatchResult(Match::matchTrustedDomain, results);
  MatchResult& untrusted = GetOrAddMatchResult(Match::matchUntrustedDomain, results);
  MatchResult& trustedUrl = GetOrAddMatchResult(Match::matchTrustedUrl, results);

  const auto& url =
      web_analysis::GetWebDataItem<Network::Uri>(*page, web_analysis::WebDataItem::UrlParsed);
  const std::string& host = url.GetHost().GetName();
  // Without a host the code leaves before the last line, so the page is not marked untrusted
  // either.
  if (host.empty()) return;

  const auto suffixes =
      providers->GetProvider(Match::GetDataProviderName(Match::matchTrustedDomain), "domainL2");
  if (utils::IsPublicSuffix(suffixes, host)) {
    trusted.positive = true;
    trustedUrl.positive = true;
  } else {
    const std::string_view registrable = utils::GetRegistrableDomain(suffixes, host);
    MatchValuesInProvider(trusted, registrable, {"domainL2"}, providers, resources, GetTracer());
  }
  // Must follow both branches, as it needs the final trusted value; set any earlier, it could
  // leave both results positive.
  untrusted.positive = !trusted.positive;
}

}  // namespace analysis
}  // namespace phishing
