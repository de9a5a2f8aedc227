#include "web_analysis/url_emails.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "utils/uri.h"

namespace web_analysis {
namespace {

using Set = std::set<std::string>;

TEST(UrlEmailsTest, PatternIsAssembledFromItsProductions) {
  EXPECT_EQ(EmailPatternText().size(), 6343u);
  EXPECT_EQ(EmailPatternText().substr(0, 18), R"re((?:(?:\r\n)?[ \t]))re");
}

TEST(UrlEmailsTest, Addresses) {
  struct Case {
    std::string text;
    bool address;
  };
  const Case cases[] = {
      {"user@example.com", true},
      {"first.last@mail.example.co.uk", true},
      {"\"quoted\"@example.com", true},
      {"user@[10.0.0.1]", true},
      {"Name<user@example.com>", false},
      {"<user@example.com>", false},  // \< and \> are word assertions
      {"user@", false},
      {"@example.com", false},
      {"plain", false},
      {"user@example.com extra", false},
      {"user example@x.com", false},
      {"user\t@example.com", false},
      {"us\xc3\xa9r@example.com", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsEmailCharset(c.text) && IsEmailAddress(c.text), c.address) << c.text;
  }
  EXPECT_TRUE(IsEmailCharset(""));
  EXPECT_FALSE(IsEmailCharset(" "));
  EXPECT_FALSE(IsEmailCharset("\x7f"));
  EXPECT_TRUE(IsEmailCharset("!~"));
}

TEST(UrlEmailsTest, CollectsNamesAndValuesOfQueryAndFragment) {
  Set emails;
  EXPECT_TRUE(FindEmailsInUrl(
      Network::Uri("https://h.example/p?to=user@example.com&x=1#again=user@example.com"), emails));
  EXPECT_EQ(emails, Set{"user@example.com"});

  emails.clear();
  EXPECT_TRUE(FindEmailsInUrl(Network::Uri("https://h/?admin@example.org=1"), emails));
  EXPECT_EQ(emails, Set{"admin@example.org"});

  Set kept{"kept@example.com"};
  EXPECT_FALSE(FindEmailsInUrl(Network::Uri("https://h/path"), kept));
  EXPECT_FALSE(FindEmailsInUrl(Network::Uri("https://h/?a=b%20c&d=&e=x y@z.com"), kept));
  EXPECT_EQ(kept, Set{"kept@example.com"});

  EXPECT_TRUE(CollectEmailsFromPair({"user@example.com", "user@example.com"}, kept));
  EXPECT_EQ(kept, (Set{"kept@example.com", "user@example.com"}));
}

}  // namespace
}  // namespace web_analysis
