/*
 * Strips the public suffix from the page's host and from each favicon's host with the same suffix
 * store, and is true at the first equal pair. The getters supply the hosts, so nothing here reads
 * the page itself.
 */
#include "engine/logical_ast/builtin_favicon.h"

#include "engine/builtin_match.h"
#include "engine/data_providers/null_data_provider.h"
#include "utils/public_suffix.h"

namespace logical_ast {
namespace {

// The suffix store: the trusted-domain provider's "domainL2" entries (none without a directory).
std::shared_ptr<phishing::IDataProvider> SuffixStore(
    const std::shared_ptr<phishing::IDataProviders>& providers) {
  // Without a directory a null-object provider is passed on, so the stripping still has an object
  // to ask.
  if (!providers) return std::make_shared<phishing::data_providers::NullDataProvider>();
  const std::string& name =
      phishing::Match::GetDataProviderName(phishing::Match::matchTrustedDomain);
  return providers->GetProvider(name, "domainL2");
}

}  // namespace

PLBuiltinFavicon2::PLBuiltinFavicon2(PageHostGetter pageHost, FaviconHostsGetter faviconHosts,
                                     std::shared_ptr<phishing::IDataProviders> providers)
    : pageHost(std::move(pageHost)),
      faviconHosts(std::move(faviconHosts)),
      providers(std::move(providers)) {}

bool PLBuiltinFavicon2::Evaluate(Computer*, const PagePtr& page,
                                 const phishing::analysis::MatchResults*) const {
  const std::optional<std::vector<std::string>> favicons = faviconHosts(page);
  // No list gives false before the host or the suffixes are fetched; an empty list gives false
  // after the loop.
  if (!favicons) return false;
  const std::string host = pageHost(page);
  const auto suffixes = SuffixStore(providers);
  // The result is a view, so the host is held in a local that lives through the loop.
  const std::string_view pageName = utils::StripPublicSuffix(suffixes, host);
  for (const std::string& favicon : *favicons) {
    if (utils::StripPublicSuffix(suffixes, favicon) == pageName) return true;
  }
  return false;
}

}  // namespace logical_ast
