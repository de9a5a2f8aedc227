/*
 * Checks how a URL is reduced to its registrable domain and how the distinct domains of a group of
 * pages are counted. Both work from a small suffix list built here, so the results don't depend on
 * a real one. CountDomains finds the URLs through the page ids, which must all be in the map.
 */
#include "tools/template_generator/domain_count.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/data_providers/domains.h"
#include "testing/web_analysis/error_of.h"
#include "tools/template_generator/testing/grouping.h"

namespace web_analysis {
namespace classification {
namespace {

using template_generator_testing::PagePool;
using web_testing::ErrorOf;

// Holds both uk and co.uk, so that the longer suffix has to win for x.co.uk.
std::shared_ptr<phishing::IDataProvider> Suffixes() {
  auto domains = std::make_shared<phishing::data_providers::Domains>();
  for (const char* name : {"com", "uk", "co.uk"}) {
    phishing::IDataProvider::Item item;
    item.value = name;
    item.extraFields[phishing::ExtraFieldID::organizations].push_back("PSL");
    domains->Add(item);
  }
  return domains;
}

TEST(DomainCountTest, RegistrableDomainOfUrl) {
  const auto suffixes = Suffixes();
  // Subdomains, port, path and query are dropped. A host that is itself a suffix comes back
  // unchanged, and one under no listed suffix falls back to its last two labels. Input without a
  // usable host gives an empty string.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"https://a.example.com/", "example.com"},
      {"https://b.example.com/x?y#z", "example.com"},
      {"https://x.co.uk/", "x.co.uk"},
      {"https://a.b.x.co.uk:8080/", "x.co.uk"},
      {"https://co.uk/", "co.uk"},
      {"http://com", "com"},
      {"https://a.host.unlisted/", "host.unlisted"},
      {"not a url", ""},
      {"file:///etc/hosts", ""},
      {"", ""},
  };
  for (const auto& [url, domain] : cases) {
    EXPECT_EQ(GetRegistrableDomainOfUrl(url, suffixes), domain) << url;
  }
}

TEST(DomainCountTest, CountsDistinctDomainsOfTheGroupsPages) {
  const auto suffixes = Suffixes();
  PagePool pool;
  const IdUrls urls = {{1, "https://a.example.com/"},
                       {2, "https://b.example.com/x"},
                       {3, "https://x.co.uk/"},
                       {4, "https://co.uk/"},
                       {5, "https://co.uk/other"},
                       {6, "not a url"},
                       {7, ""},
                       {8, "file:///etc/hosts"}};
  EXPECT_EQ(CountDomains(urls, pool.Pages({1, 2, 3}), suffixes), 2u);
  EXPECT_EQ(CountDomains(urls, pool.Pages({1, 2}), suffixes), 1u);
  // Pages 4 and 5 are both on co.uk and count once, next to x.co.uk.
  EXPECT_EQ(CountDomains(urls, pool.Pages({3, 4, 5}), suffixes), 2u);
  EXPECT_EQ(CountDomains(urls, pool.Pages({}), suffixes), 0u);
  // URLs without registrable domain count for none.
  EXPECT_EQ(CountDomains(urls, pool.Pages({1, 6, 7, 8}), suffixes), 1u);
  EXPECT_EQ(CountDomains(urls, pool.Pages({6, 7, 8}), suffixes), 0u);
  // Page 9 has no entry in the map, so the lookup throws even though page 1 was found. An unknown
  // id is an error, unlike a URL without a domain.
  EXPECT_EQ(ErrorOf([&] { CountDomains(urls, pool.Pages({1, 9}), suffixes); }), "map::at");
  EXPECT_THROW(CountDomains(urls, pool.Pages({9}), suffixes), std::out_of_range);
}

}  // namespace
}  // namespace classification
}  // namespace web_analysis
