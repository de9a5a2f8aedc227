// Domain counts of candidate groups: the number of distinct registrable domains among the
// URLs of a group's pages, by a public-suffix store (utils/public_suffix.h). Free functions
// without state; any thread may call them on values it holds.
#ifndef TOOLS_TEMPLATE_GENERATOR_DOMAIN_COUNT_H_
#define TOOLS_TEMPLATE_GENERATOR_DOMAIN_COUNT_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "tools/template_generator/difference.h"

namespace phishing {
class IDataProvider;
}

namespace web_analysis {
namespace classification {

// Page URL by page id.
using IdUrls = std::map<uint64_t, std::string>;

// Distinct non-empty GetRegistrableDomainOfUrl texts of the pages' URLs: an unparsable URL or
// a host without registrable domain counts for none. A page id without URL throws
// std::out_of_range "map::at".
uint64_t CountDomains(const IdUrls& urls, const HtmlSet& pages,
                      const std::shared_ptr<phishing::IDataProvider>& suffixes);

// The URL's host when it is itself a public suffix, else its registrable domain (empty when it
// has none).
std::string GetRegistrableDomainOfUrl(const std::string& url,
                                      const std::shared_ptr<phishing::IDataProvider>& suffixes);

}  // namespace classification
}  // namespace web_analysis

#endif  // TOOLS_TEMPLATE_GENERATOR_DOMAIN_COUNT_H_
