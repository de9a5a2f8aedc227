#include "tools/template_generator/domain_count.h"

#include <set>
#include <utility>

#include "utils/public_suffix.h"
#include "utils/uri.h"

namespace web_analysis {
namespace classification {

uint64_t CountDomains(const IdUrls& urls, const HtmlSet& pages,
                      const std::shared_ptr<phishing::IDataProvider>& suffixes) {
  // The texts themselves, so that two domains can never count as one. A URL without a host
  // or whose host has no registrable domain counts for none.
  std::set<std::string> domains;
  for (const HtmlPtr& page : pages) {
    std::string domain = GetRegistrableDomainOfUrl(urls.at(page->id), suffixes);
    if (!domain.empty()) domains.insert(std::move(domain));
  }
  return domains.size();
}

std::string GetRegistrableDomainOfUrl(const std::string& url,
                                      const std::shared_ptr<phishing::IDataProvider>& suffixes) {
  const Network::Uri uri(url);
  const std::string& host = uri.GetHost().GetName();
  if (utils::IsPublicSuffix(suffixes, host)) return host;
  return std::string(utils::GetRegistrableDomain(suffixes, host));
}

}  // namespace classification
}  // namespace web_analysis
