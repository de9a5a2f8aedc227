#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/data_providers/data_provider_map.h"
#include "engine/data_providers/data_providers.h"
#include "engine/data_providers/domains.h"
#include "engine/data_providers/hashes.h"
#include "engine/data_providers/include.h"
#include "engine/data_providers/regexes.h"
#include "engine/data_providers/session_resources.h"
#include "engine/data_providers/strings.h"
#include "engine/match_html_by_hash.h"
#include "engine/match_skip_trusted_domain.h"
#include "engine/match_substrings.h"
#include "engine/match_trusted_domain.h"
#include "engine/sha256.h"
#include "testing/engine/provider_item.h"
#include "testing/web_analysis/error_of.h"
#include "testing/web_analysis/extractor_builder.h"
#include "testing/web_analysis/recording_tracer.h"
#include "web_analysis/content_type.h"
#include "web_analysis/web_data_getters.h"
#include "web_analysis/web_data_item.h"

namespace phishing {
namespace analysis {
namespace {

using web_analysis::ContentType;
using web_analysis::WebDataExtractor;
using web_analysis::WebDataItem;
using web_testing::ErrorOf;
using web_testing::ExtractorBuilder;
using Item = IDataProvider::Item;
using testing::MakeItem;
using Digest = std::array<uint8_t, 32>;

const std::string kBody = "<html><body>\n  Enter your PASSWORD here  \n\n</body></html>";

Item SuffixRule(std::string name) {
  Item item = MakeItem(std::move(name));
  item.extraFields[ExtraFieldID::organizations] = {"PSL"};
  return item;
}

std::string Bytes(const Digest& digest) {
  return std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
}

// Remembers every key it is asked for and forwards to the provider it wraps.
class CountingProvider : public IDataProvider {
 public:
  explicit CountingProvider(std::shared_ptr<IDataProvider> inner) : inner(std::move(inner)) {}
  void Add(const Item& item) override { inner->Add(item); }
  void Update(const Item& item) override { inner->Update(item); }
  bool Find(std::string_view text, uint32_t firstMatchOnly, std::list<Item>& out) const override {
    asked.emplace_back(text);
    return inner->Find(text, firstMatchOnly, out);
  }

  std::shared_ptr<IDataProvider> inner;
  mutable std::vector<std::string> asked;
};

// Providers as the database fills them: suffix rules "com" and "co.uk", trusted "bank.example",
// silent trusted "quiet.example", skip entry "b.c.example", substrings of each check and the two
// digests of kBody.
struct Fixture {
  Fixture() : map(std::make_shared<DataProviderMap>()) {
    auto& domains = Add<data_providers::Domains>("trusted_domains", "domainL2");
    domains.Add(SuffixRule("com"));
    domains.Add(SuffixRule("co.uk"));
    domains.Add(MakeItem("bank.example"));
    domains.Add(MakeItem("quiet.example", true));
    skip = std::make_shared<CountingProvider>(std::make_shared<data_providers::Strings>());
    skip->Add(MakeItem("b.c.example"));
    (*map)[{"skip_trusted_domains", "equal"}] = skip;
    Add<data_providers::Strings>("substrings", "equal").Add(MakeItem(Text()));
    auto& include = Add<data_providers::Include>("substrings", "include");
    include.Add(MakeItem("PASSWORD"));
    include.Add(MakeItem("your", true));
    Add<data_providers::Regexes>("substrings", "regex-default").Add(MakeItem(".*here.*"));
    Add<data_providers::Hashes>("html_hashes", "equal")
        .Add(MakeItem(Bytes(Sha256::Digest(kBody.data(), kBody.size()))));
    providers = std::make_shared<DataProvidersImpl>(map);
  }

  template <class Provider>
  Provider& Add(const std::string& name, const std::string& check) {
    auto made = std::make_shared<Provider>();
    (*map)[{name, check}] = made;
    return *made;
  }

  static std::string Text() { return "<html><body>\nEnter your PASSWORD here\n</body></html>"; }

  MatchResults Run(const IMatcher& matcher, const std::shared_ptr<WebDataExtractor>& page) const {
    MatchResults results;
    matcher.Match(page, providers, &resources, results);
    return results;
  }

  std::shared_ptr<DataProviderMap> map;
  std::shared_ptr<CountingProvider> skip;
  std::shared_ptr<IDataProviders> providers;
  SessionResources resources;
};

// "name+" or "name-", then the item values in order ("(s)" for a silent one).
std::vector<std::string> Summary(const MatchResults& results) {
  std::vector<std::string> summary;
  for (const auto& [name, result] : results) {
    std::string line = name + (result.positive ? "+" : "-");
    for (const Item& item : result.items) line += " " + item.value + (item.silent ? "(s)" : "");
    summary.push_back(line);
  }
  return summary;
}

std::shared_ptr<WebDataExtractor> PageAt(const std::string& url) {
  return ExtractorBuilder().Url(url).Body(kBody).Build();
}

TEST(MatchTrustedDomainTest, TrustedUntrustedAndTrustedUrlByHost) {
  const Fixture fixture;
  const MatchTrustedDomain matcher(nullptr);
  struct Case {
    const char* url;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"https://login.bank.example/",
       {"matchTrustedDomain+ bank.example", "matchTrustedUrl-", "matchUntrustedDomain-"}},
      {"https://bank.example/",
       {"matchTrustedDomain+ bank.example", "matchTrustedUrl-", "matchUntrustedDomain-"}},
      {"https://co.uk/", {"matchTrustedDomain+", "matchTrustedUrl+", "matchUntrustedDomain-"}},
      {"https://localhost/", {"matchTrustedDomain+", "matchTrustedUrl+", "matchUntrustedDomain-"}},
      {"https://a.quiet.example/",
       {"matchTrustedDomain- quiet.example(s)", "matchTrustedUrl-", "matchUntrustedDomain+"}},
      {"https://bank.example.com/",
       {"matchTrustedDomain-", "matchTrustedUrl-", "matchUntrustedDomain+"}},
      {"https://BANK.example/",
       {"matchTrustedDomain-", "matchTrustedUrl-", "matchUntrustedDomain+"}},
      {"blob:x", {"matchTrustedDomain-", "matchTrustedUrl-", "matchUntrustedDomain-"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Summary(fixture.Run(matcher, PageAt(c.url))), c.expected) << c.url;
  EXPECT_EQ(
      matcher.GetFeatures(),
      (std::vector<std::string>{"matchTrustedDomain", "matchUntrustedDomain", "matchTrustedUrl"}));
}

TEST(MatchSkipTrustedDomainTest, LooksUpTheRegistrableDomainThenOneLabelMore) {
  const Fixture fixture;
  const MatchSkipTrustedDomain matcher(nullptr);
  struct Case {
    const char* url;
    std::vector<std::string> asked;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"https://a.b.c.example/",
       {"c.example", "b.c.example"},
       {"matchSkipTrustedDomain+ b.c.example"}},
      {"https://b.c.example/",
       {"c.example", "b.c.example"},
       {"matchSkipTrustedDomain+ b.c.example"}},
      {"https://x.y.z.example/", {"z.example", "y.z.example"}, {"matchSkipTrustedDomain-"}},
      {"https://c.example/", {"c.example"}, {"matchSkipTrustedDomain-"}},
      {"https://b.c.example.com/", {"example.com", "c.example.com"}, {"matchSkipTrustedDomain-"}},
      {"https://localhost/", {""}, {"matchSkipTrustedDomain-"}},
      {"blob:x", {}, {"matchSkipTrustedDomain-"}},
  };
  for (const Case& c : cases) {
    fixture.skip->asked.clear();
    EXPECT_EQ(Summary(fixture.Run(matcher, PageAt(c.url))), c.expected) << c.url;
    EXPECT_EQ(fixture.skip->asked, c.asked) << c.url;
  }
}

TEST(MatchSubstringsTest, AllThreeChecksRunAndTheirItemsFollowInOrder) {
  const Fixture fixture;
  const MatchSubstrings matcher(nullptr);
  EXPECT_EQ(Summary(fixture.Run(matcher, PageAt("https://a.example/"))),
            std::vector<std::string>{"matchHasSubstringsNormalized+ " + Fixture::Text() +
                                     " PASSWORD your(s) .*here.*"});
}

TEST(MatchHtmlByHashTest, DigestsAreLookedUpAsRawBytes) {
  Fixture fixture;
  const MatchHtmlByHash matcher(nullptr);
  auto page = PageAt("https://a.example/");
  const Digest normalized =
      web_analysis::GetWebDataItem<Digest>(*page, WebDataItem::HtmlNormalizedHash);
  fixture.Add<data_providers::Hashes>("html_hashes_normalized", "equal")
      .Add(MakeItem(Bytes(normalized), true));
  const std::string raw = Bytes(Sha256::Digest(kBody.data(), kBody.size()));
  EXPECT_EQ(Summary(fixture.Run(matcher, page)),
            (std::vector<std::string>{"matchHtmlByHash+ " + raw,
                                      "matchHtmlNormalizedByHash- " + Bytes(normalized) + "(s)"}));
}

TEST(ContentMatchersTest, PagesThatAreNotHtmlGetNegativeResultsWithoutItems) {
  const Fixture fixture;
  const MatchSubstrings substrings(nullptr);
  const MatchHtmlByHash hashes(nullptr);
  const std::shared_ptr<WebDataExtractor> pages[] = {
      ExtractorBuilder()
          .Url("https://a.example/")
          .Body(kBody)
          .ContentTypeValue("text/javascript")
          .Build(),
      ExtractorBuilder()
          .Url("https://a.example/")
          .Body(kBody)
          .Item(WebDataItem::ContentType, ContentType::Unknown)
          .Build(),
  };
  for (const auto& page : pages) {
    EXPECT_EQ(Summary(fixture.Run(substrings, page)),
              std::vector<std::string>{"matchHasSubstringsNormalized-"});
    EXPECT_EQ(Summary(fixture.Run(hashes, page)),
              (std::vector<std::string>{"matchHtmlByHash-", "matchHtmlNormalizedByHash-"}));
  }
}

// A page item that cannot be computed counts as absent, unless memory ran out.
TEST(ContentMatchersTest, AnItemOutOfMemoryFailsTheMatcher) {
  const Fixture fixture;
  const MatchHtmlByHash matcher(nullptr);
  const auto page = PageAt("https://a.example/");
  page->SetCalculationFunctor({WebDataItem::HtmlHash}, [] { throw std::bad_alloc(); });
  MatchResults results;
  EXPECT_THROW(matcher.Match(page, fixture.providers, nullptr, results), std::bad_alloc);
  page->SetCalculationFunctor({WebDataItem::HtmlHash}, [] { throw std::runtime_error("bad"); });
  EXPECT_EQ(Summary(fixture.Run(matcher, page)),
            (std::vector<std::string>{"matchHtmlByHash-", "matchHtmlNormalizedByHash-"}));
}

TEST(BuiltinMatchersTest, MissingPageItemsFailWithTheirKey) {
  const Fixture fixture;
  const auto noUrl = [] {
    return ExtractorBuilder()
        .Url("https://a.example/")
        .Body(kBody)
        .EmptyItem(WebDataItem::UrlParsed)
        .Build();
  };
  const auto noType = [] {
    return ExtractorBuilder()
        .Url("https://a.example/")
        .Body(kBody)
        .EmptyItem(WebDataItem::ContentType)
        .Build();
  };
  struct Case {
    std::unique_ptr<IMatcher> matcher;
    std::shared_ptr<WebDataExtractor> page;
    const char* error;
    size_t entries;  // made before the page was read
  };
  Case cases[] = {
      {std::make_unique<MatchTrustedDomain>(nullptr), noUrl(), "Missing value for key: 1", 3},
      {std::make_unique<MatchSkipTrustedDomain>(nullptr), noUrl(), "Missing value for key: 1", 1},
      {std::make_unique<MatchSubstrings>(nullptr), noType(), "Missing value for key: 35", 1},
      {std::make_unique<MatchHtmlByHash>(nullptr), noType(), "Missing value for key: 35", 1},
  };
  for (Case& c : cases) {
    MatchResults results;
    EXPECT_EQ(ErrorOf([&] { c.matcher->Match(c.page, fixture.providers, nullptr, results); }),
              c.error);
    EXPECT_EQ(results.size(), c.entries) << c.error;
  }
}

}  // namespace
}  // namespace analysis
}  // namespace phishing
