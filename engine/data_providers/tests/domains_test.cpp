/*
 * Checks a provider that finds a domain name only as a whole, never through its parent or a
 * subdomain. Adding a name again, or updating it, merges into the stored item instead of replacing
 * it or making a second entry. The tests also cover the limits on name length and the texts of
 * errors, which show names in their usual order. The last test hands a filled provider to the
 * public-suffix functions, which recognise their rules by the organizations field of the stored
 * names.
 */
#include "engine/data_providers/domains.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/data_providers/tests/provider_items.h"
#include "utils/public_suffix.h"

namespace phishing {
namespace data_providers {
namespace {

using namespace phishing::testing;  // NOLINT
using Id = ExtraFieldID;

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

TEST(DomainsTest, WholeNamesOnly) {
  // The last three lie either side of 256 bytes, up to which lookups reverse on the stack.
  const std::string names[] = {"example.com",
                               "co.uk",
                               "a.b",
                               "xn--e1afmkfd.xn--p1ai",
                               "x",
                               std::string(252, 'l') + ".com",
                               std::string(253, 'm') + ".com",
                               std::string(400, 'n') + ".com"};
  // The names of 252, 253 and 400 letters plus .com have 256, 257 and 404 bytes. All names are
  // stored before the first lookup, so each is found among the others.
  Domains domains;
  for (const std::string& name : names) domains.Add(MakeItem(name));
  for (const std::string& name : names) {
    for (uint32_t firstMatchOnly : {0u, 1u}) {
      const Answer answer = FindOne(domains, name, firstMatchOnly);
      ASSERT_TRUE(answer.found) << name;
      EXPECT_EQ(answer.item.value, name);
    }
    // Variants that must miss: a label in front, the first character gone, a dot at the end, upper
    // case and a dot in front. For the name x the second one is the empty text.
    for (const std::string& other :
         {"x." + name, name.substr(1), name + ".", Upper(name), "." + name}) {
      EXPECT_FALSE(FindOne(domains, other).found) << other << " for " << name;
    }
  }
  // A stored suffix never makes a longer name match, nor does a longer name its parent.
  EXPECT_FALSE(FindOne(domains, "a.co.uk").found);
  EXPECT_FALSE(FindOne(domains, "uk").found);
  EXPECT_FALSE(FindOne(domains, "").found);
}

TEST(DomainsTest, NamesDifferingInTheFirstLabelAreApart) {
  Domains domains;
  domains.Add(MakeItem("www.example.com", true, {{Id::organizations, {"web"}}}));
  domains.Add(MakeItem("mail.example.com", false, {{Id::phishkit, {"kit"}}}));
  domains.Add(MakeItem("example.com", false, {{Id::organizations, {"base"}}}));
  // The update adds organizations and keeps the phishkit field from Add, so mail.example.com ends
  // with both.
  domains.Update(MakeItem("mail.example.com", false, {{Id::organizations, {"mail"}}}));

  const struct {
    const char* name;
    bool silent;
    Fields fields;
  } cases[] = {
      {"www.example.com", true, {{Id::organizations, {"web"}}}},
      {"mail.example.com", false, {{Id::organizations, {"mail"}}, {Id::phishkit, {"kit"}}}},
      {"example.com", false, {{Id::organizations, {"base"}}}},
  };
  for (const auto& c : cases) {
    const Answer answer = FindOne(domains, c.name);
    ASSERT_TRUE(answer.found) << c.name;
    EXPECT_EQ(answer.item.value, c.name);
    EXPECT_EQ(answer.item.silent, c.silent) << c.name;
    EXPECT_EQ(FieldsOf(answer.item), c.fields) << c.name;
  }
}

TEST(DomainsTest, SilentStaysAndTheFirstTextsWin) {
  Domains domains;
  domains.Add(MakeItem("bank.test", true, {{Id::organizations, {"A"}}}));
  domains.Add(MakeItem("bank.test", false, {{Id::organizations, {"B"}}, {Id::phishkit, {"C"}}}));
  domains.Update(MakeItem("bank.test", false, {{Id::attack_type, {"D"}}}));
  // One silent Add is enough, and the two later items with false do not undo it. For a field
  // already present the first text stays, so A beats B, while C and D arrive in fields that were
  // still free.
  const Item item = FindOne(domains, "bank.test").item;
  EXPECT_TRUE(item.silent);
  EXPECT_EQ(FieldsOf(item),
            (Fields{{Id::organizations, {"A"}}, {Id::phishkit, {"C"}}, {Id::attack_type, {"D"}}}));
}

TEST(DomainsTest, ErrorsNameTheDomainInNormalOrder) {
  Domains domains;
  domains.Add(MakeItem("known.test"));
  const struct {
    std::string name;
    std::string message;
  } cases[] = {
      {"new.example.com", "Cannot update: item is not exists: new.example.com"},
      {"tset.nwonk", "Cannot update: item is not exists: tset.nwonk"},
      {std::string("a\0b.com", 7), "Cannot update: item is not exists: a"},
      {std::string(600, 'n') + ".com",
       "Cannot update: item is not exists: " + std::string(508, 'n') + "..."},
  };
  // The second name is known.test spelled backwards and must not match it. In the third the
  // message ends at the embedded NUL, and the fourth is cut after 508 characters.
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf<std::runtime_error>([&] { domains.Update(MakeItem(c.name, true)); }),
              c.message);
  }
  // 65535 bytes is one too many to store. A lookup of that length is merely a miss and does not
  // throw.
  EXPECT_EQ(ErrorOf<std::length_error>([&] { domains.Add(MakeItem(std::string(65535, 'd'))); }),
            "Key is too long.");
  EXPECT_FALSE(FindOne(domains, std::string(65535, 'd')).found);
  EXPECT_FALSE(FindOne(domains, "known.test").item.silent);

  // Long texts whose low 16 bits of length are those of a stored name.
  EXPECT_FALSE(FindOne(domains, std::string(65536, 'z') + "known.test").found);
  // The text looked up just before has 65546 bytes, and 65546 - 65536 is 10, the length of
  // known.test, which is also its ending. A length cut to 16 bits would have made it match. The
  // name added here has the greatest length that can be stored.
  domains.Add(MakeItem(std::string(65534, 'd')));
  EXPECT_TRUE(FindOne(domains, std::string(65534, 'd')).found);
}

// The public-suffix functions read their rules from a real domain provider.
TEST(DomainsTest, PublicSuffixRulesFromTheProvider) {
  auto domains = std::make_shared<Domains>();
  for (const char* name : {"com", "uk", "co.uk"}) {
    domains->Add(MakeItem(name, false, {{Id::organizations, {"PSL"}}}));
  }
  domains->Add(MakeItem("ck", false, {{Id::organizations, {"PSL*"}}}));
  domains->Add(MakeItem("www.ck", false, {{Id::organizations, {"PSL!"}}}));
  domains->Add(MakeItem("example.com", false, {{Id::organizations, {"Example Bank"}}}));
  const std::shared_ptr<IDataProvider> provider = domains;

  const struct {
    const char* host;
    const char* registrable;
    const char* stripped;
    bool isSuffix;
  } cases[] = {
      {"www.example.com", "example.com", "www.example.", false},
      {"a.b.co.uk", "b.co.uk", "a.b.", false},
      {"co.uk", "", "", true},
      {"a.b.ck", "a.b.ck", "a.", false},
      {"b.ck", "", "", true},
      {"www.ck", "www.ck", "www.", false},
      {"host.unlisted", "host.unlisted", "host.", false},
      {"WWW.EXAMPLE.COM", "EXAMPLE.COM", "WWW.EXAMPLE.", false},
  };
  // A host without a rule is treated as if its last label were the suffix. Upper case still finds
  // the rules, although the provider compares case, and the results keep the spelling of the host.
  // Stripping leaves the dot before the suffix.
  for (const auto& c : cases) {
    EXPECT_EQ(utils::GetRegistrableDomain(provider, c.host), c.registrable) << c.host;
    EXPECT_EQ(utils::StripPublicSuffix(provider, c.host), c.stripped) << c.host;
    EXPECT_EQ(utils::IsPublicSuffix(provider, c.host), c.isSuffix) << c.host;
  }
  EXPECT_EQ(utils::GetPublicSuffixRule(provider, "co.uk"), utils::PublicSuffixRule::Normal);
  // Being stored is not enough: this name has an organization that marks no rule.
  EXPECT_EQ(utils::GetPublicSuffixRule(provider, "example.com"), utils::PublicSuffixRule::None);
}

}  // namespace
}  // namespace data_providers
}  // namespace phishing
