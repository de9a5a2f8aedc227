/*
 * Checks when the favicon rule node calls a page true: the page host and at least one favicon host
 * must have the same name once the domain suffix is cut from both. Suffixes fills the directory of
 * known suffixes, Page builds a page with the given favicon hosts, and Counting makes the node
 * with a page-host getter that counts its calls. The getters and the directory are passed to the
 * node's constructor, so the tests can replace or watch them.
 */
#include "engine/logical_ast/builtin_favicon.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/data_providers/data_provider_map.h"
#include "engine/data_providers/domains.h"
#include "engine/logical_ast/page_entities.h"
#include "testing/web_analysis/extractor_builder.h"
#include "web_analysis/content_type.h"
#include "web_analysis/web_data_item.h"

namespace logical_ast {
namespace {

using web_analysis::ContentType;
using web_analysis::WebDataItem;
using List = std::vector<std::string>;

std::shared_ptr<phishing::IDataProviders> Suffixes(std::initializer_list<const char*> names) {
  auto map = std::make_shared<phishing::DataProviderMap>();
  auto provider = phishing::EmplaceDataProvider<phishing::data_providers::Domains>(
      *map, phishing::DataProviderKey{"trusted_domains", "domainL2"});
  for (const char* name : names) {
    phishing::IDataProvider::Item item;
    item.value = name;
    item.extraFields[phishing::ExtraFieldID::organizations].push_back("PSL");
    provider->Add(item);
  }
  return std::make_shared<phishing::DataProvidersImpl>(map);
}

PagePtr Page(const std::string& host, List favicons, ContentType type = ContentType::HTML) {
  return web_testing::ExtractorBuilder()
      .Url("https://" + host + "/index")
      .Item(WebDataItem::ContentType, type)
      .Item(WebDataItem::Favicons, std::move(favicons))
      .Build();
}

struct Counting {
  std::shared_ptr<int> pageHostCalls = std::make_shared<int>(0);
  PLBuiltinFavicon2 Node(std::shared_ptr<phishing::IDataProviders> providers) const {
    // The getter holds its own reference to the counter, so calls made through the node stay
    // visible to the test.
    auto calls = pageHostCalls;
    return PLBuiltinFavicon2(
        [calls](PagePtr page) {
          ++*calls;
          return entities::GetPageHost(std::move(page));
        },
        entities::GetPageFaviconHosts, std::move(providers));
  }
};

TEST(BuiltinFaviconTest, NamesWithoutTheirSuffixesDecide) {
  const auto providers = Suffixes({"com", "net", "co.uk"});
  struct Case {
    const char* host;
    List favicons;
    bool result;
  };
  const Case cases[] = {
      {"www.shop.com", {"www.shop.net"}, true},
      {"www.shop.com", {"www.shop.co.uk"}, true},
      {"www.shop.com", {"cdn.www.shop.com"}, false},
      {"www.shop.com", {"www.shop.com"}, true},
      {"www.shop.com", {"WWW.shop.com"}, false},
      {"www.shop.com", {"other.net", "", "www.shop.net"}, true},
      {"www.shop.com", {}, false},
      {"co.uk", {""}, true},  // a page host that is itself a suffix has an empty name
      {"www.shop.com", {""}, false},
  };
  for (const Case& c : cases) {
    Counting counting;
    EXPECT_EQ(counting.Node(providers).Evaluate(nullptr, Page(c.host, c.favicons), nullptr),
              c.result)
        << c.host;
  }
}

TEST(BuiltinFaviconTest, WithoutSuffixesOnlyTheLastLabelIsDropped) {
  Counting counting;
  const auto node = counting.Node(Suffixes({}));
  EXPECT_TRUE(node.Evaluate(nullptr, Page("www.shop.com", {"www.shop.net"}), nullptr));
  EXPECT_FALSE(node.Evaluate(nullptr, Page("www.shop.co.uk", {"www.shop.com"}), nullptr));
  // A null directory acts like an empty one: both hosts become "a.b".
  const auto noDirectory = counting.Node(nullptr);
  EXPECT_TRUE(noDirectory.Evaluate(nullptr, Page("a.b.com", {"a.b.org"}), nullptr));
}

TEST(BuiltinFaviconTest, APageThatIsNotHtmlIsFalseWithoutReadingItsUrl) {
  Counting counting;
  const auto node = counting.Node(Suffixes({"com"}));
  EXPECT_FALSE(node.Evaluate(nullptr, Page("h.com", {"h.com"}, ContentType::JavaScript), nullptr));
  EXPECT_EQ(*counting.pageHostCalls, 0);
  // The same hosts match on an HTML page, so the false above comes from the content type alone.
  EXPECT_TRUE(node.Evaluate(nullptr, Page("h.com", {"h.com"}), nullptr));
  EXPECT_EQ(*counting.pageHostCalls, 1);
}

}  // namespace
}  // namespace logical_ast
