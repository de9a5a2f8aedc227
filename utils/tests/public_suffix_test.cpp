#include "utils/public_suffix.h"

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <memory>
#include <string>

#include "engine/data_providers/data_provider.h"

namespace utils {
namespace {

// Exact-match provider that counts lookups.
class FakeDomains : public phishing::IDataProvider {
 public:
  void Put(const std::string& name, phishing::ExtraFieldID id, const std::string& marker) {
    Item item;
    item.value = name;
    item.extraFields[id].push_back(marker);
    m_items[name] = item;
  }
  void Add(const Item& item) override { m_items[item.value] = item; }
  void Update(const Item&) override {}
  bool Find(std::string_view text, uint32_t firstMatchOnly, std::list<Item>& out) const override {
    ++lookups;
    EXPECT_EQ(firstMatchOnly, 1u);
    auto it = m_items.find(std::string(text));
    if (it == m_items.end()) return false;
    out.push_back(it->second);
    return true;
  }
  mutable int lookups = 0;

 private:
  std::map<std::string, Item> m_items;
};

class PublicSuffix : public ::testing::Test {
 protected:
  PublicSuffix() : domains(std::make_shared<FakeDomains>()), provider(domains) {
    using phishing::ExtraFieldID;
    for (const char* name : {"com", "uk", "co.uk"})
      domains->Put(name, ExtraFieldID::organizations, "PSL");
    domains->Put("ck", ExtraFieldID::organizations, "PSL*");
    domains->Put("www.ck", ExtraFieldID::organizations, "PSL!");
    // Entries that are no rules: another field, or a value that is not exactly a marker.
    domains->Put("net", ExtraFieldID::phishkit, "PSL");
    domains->Put("org", ExtraFieldID::organizations, "PSL**");
    domains->Put("io", ExtraFieldID::organizations, "psl");
    domains->Put("dev", ExtraFieldID::organizations, "PSLX");
  }
  std::shared_ptr<FakeDomains> domains;
  std::shared_ptr<phishing::IDataProvider> provider;
};

TEST_F(PublicSuffix, Rules) {
  EXPECT_EQ(GetPublicSuffixRule(provider, "com"), PublicSuffixRule::Normal);
  EXPECT_EQ(GetPublicSuffixRule(provider, "ck"), PublicSuffixRule::Wildcard);
  EXPECT_EQ(GetPublicSuffixRule(provider, "www.ck"), PublicSuffixRule::Exception);
  for (const char* none : {"net", "org", "io", "dev", "COM", "unlisted", ""}) {
    EXPECT_EQ(GetPublicSuffixRule(provider, none), PublicSuffixRule::None) << none;
  }
}

TEST_F(PublicSuffix, RegistrableDomain) {
  const std::pair<const char*, const char*> cases[] = {{"www.example.com", "example.com"},
                                                       {"example.com", "example.com"},
                                                       {"com", ""},
                                                       {"a.b.co.uk", "b.co.uk"},
                                                       {"a.b.ck", "a.b.ck"},
                                                       {"b.ck", ""},
                                                       {"www.ck", "www.ck"},
                                                       {"host.unlisted", "host.unlisted"},
                                                       {"x.host.unlisted", "host.unlisted"},
                                                       {"localhost", ""},
                                                       {"", ""},
                                                       {".com", ""},
                                                       {"a.example.net", "example.net"}};
  for (auto [host, expected] : cases) {
    domains->lookups = 0;
    std::string_view result = GetRegistrableDomain(provider, host);
    EXPECT_EQ(result, expected) << host;
    if (!result.empty()) {  // a view into the host
      EXPECT_GE(result.data(), host);
      EXPECT_LE(result.data() + result.size(), host + std::char_traits<char>::length(host));
    }
  }
  domains->lookups = 0;
  GetRegistrableDomain(provider, "a.b.c.unlisted");
  EXPECT_EQ(domains->lookups, 4);  // one per candidate
}

TEST_F(PublicSuffix, StripSuffixAndIsSuffix) {
  const std::pair<const char*, const char*> strip[] = {{"www.example.com", "www.example."},
                                                       {"a.b.ck", "a."},
                                                       {"www.ck", "www."},
                                                       {"com", ""},
                                                       {"x.y.unlisted", "x.y."},
                                                       {"", ""},
                                                       {"a.co.uk", "a."}};
  for (auto [host, expected] : strip)
    EXPECT_EQ(StripPublicSuffix(provider, host), expected) << host;

  for (const char* yes : {"com", ".com", "co.uk", "ck", "b.ck", "localhost", ""}) {
    EXPECT_TRUE(IsPublicSuffix(provider, yes)) << yes;
  }
  for (const char* no : {"www.ck", "example.com", "a.b.ck"})
    EXPECT_FALSE(IsPublicSuffix(provider, no)) << no;

  EXPECT_EQ(StripFirstLabel("a.b"), "b");
  EXPECT_EQ(StripFirstLabel("a."), "");
  EXPECT_EQ(StripFirstLabel("ab"), "");
}

// Labels "l1." to "l<count>." from the left, then `tail`.
std::string ManyLabels(size_t count, const std::string& tail) {
  std::string host;
  for (size_t i = count; i > 0; --i) host += "l" + std::to_string(i) + ".";
  return host + tail;
}

TEST_F(PublicSuffix, LongHostsCostSixteenLookups) {
  const std::string host = ManyLabels(100000, "example.com");
  domains->lookups = 0;
  EXPECT_EQ(GetRegistrableDomain(provider, host), "example.com");
  EXPECT_EQ(domains->lookups, 16);
  domains->lookups = 0;
  EXPECT_EQ(StripPublicSuffix(provider, host), host.substr(0, host.size() - 3));
  EXPECT_EQ(domains->lookups, 16);
  EXPECT_EQ(GetRegistrableDomain(provider, ManyLabels(100000, "unlisted")), "l1.unlisted");
  EXPECT_EQ(StripPublicSuffix(provider, ManyLabels(30, "unlisted")), ManyLabels(30, ""));
}

TEST_F(PublicSuffix, RulesOfSixteenLabelsAnswerAsBefore) {
  // Each rule names the last 16 labels of hosts with 16 to 18 labels.
  using phishing::ExtraFieldID;
  const std::string deep = ManyLabels(14, "deep.test");  // 16 labels
  for (const char* marker : {"PSL", "PSL*", "PSL!"}) {
    domains->Put(deep, ExtraFieldID::organizations, marker);
    const std::string one = "x." + deep;
    const std::string two = "y.x." + deep;
    const std::string_view m(marker);
    if (m == "PSL") {
      EXPECT_EQ(GetRegistrableDomain(provider, deep), "");
      EXPECT_EQ(GetRegistrableDomain(provider, two), one);
      EXPECT_EQ(StripPublicSuffix(provider, two), "y.x.");
    } else if (m == "PSL*") {
      EXPECT_EQ(GetRegistrableDomain(provider, one), "");
      EXPECT_EQ(GetRegistrableDomain(provider, two), two);
      EXPECT_EQ(StripPublicSuffix(provider, one), "");
      EXPECT_EQ(StripPublicSuffix(provider, two), "y.");
    } else {
      EXPECT_EQ(GetRegistrableDomain(provider, two), deep);
      EXPECT_EQ(StripPublicSuffix(provider, two), "y.x.l14.");
    }
  }
}

}  // namespace
}  // namespace utils
