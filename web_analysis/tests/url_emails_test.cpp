/*
 * Checks the matching of e-mail addresses and their collection from URLs. IsEmailAddress is tested
 * on fixed texts and then on random ones, where Boost running the pattern of EmailPatternText
 * gives the expected answer. FindEmailsInUrl and CollectEmailsFromPair add what they find to a set
 * the caller owns and return whether they found an address, leaving earlier entries in place.
 */
#include "web_analysis/url_emails.h"

#include <gtest/gtest.h>

#include <boost/regex.hpp>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "utils/uri.h"

namespace web_analysis {
namespace {

using Set = std::set<std::string>;

TEST(UrlEmailsTest, PatternIsAssembledFromItsProductions) {
  EXPECT_EQ(EmailPatternText().size(), 6343u);
  // Escapes count as two characters each, since this is pattern source and not yet compiled: the
  // first 18 spell an optional CRLF followed by a space or tab.
  EXPECT_EQ(EmailPatternText().substr(0, 18), R"re((?:(?:\r\n)?[ \t]))re");
}

TEST(UrlEmailsTest, Addresses) {
  struct Case {
    std::string text;
    bool address;
  };
  // A group is a name, a colon, mailboxes separated by commas and a closing semicolon. It may be
  // empty, as in "team:;", but a comma must be followed by a mailbox.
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
      {"\"John\"user@example.com", true},  // a phrase, then a spec between word characters
      {"\"John\"\"x\"@example.com", false},
      {"\"John\"user@[10.0.0.1]", false},
      {"team:a@b,c@d;", true},
      {"team:;", true},
      {"team:a@b,;", false},
      {"team:a@b,c@d", false},
      {"a.\"b\\\"c\"@x.y", true},
  };
  for (const Case& c : cases) {
    // The character check comes first, so IsEmailAddress sees only texts that passed it.
    EXPECT_EQ(IsEmailCharset(c.text) && IsEmailAddress(c.text), c.address) << c.text;
  }
  // The empty text passes the character check, so its rejection above comes from IsEmailAddress.
  EXPECT_TRUE(IsEmailCharset(""));
  // Space and 0x7F lie just outside the accepted range, whose two ends are '!' and '~'.
  EXPECT_FALSE(IsEmailCharset(" "));
  EXPECT_FALSE(IsEmailCharset("\x7f"));
  EXPECT_TRUE(IsEmailCharset("!~"));
}

// The address pattern as Boost matches it, on texts short enough for its backtracking; nullopt
// when Boost gives up. Boost's \< fails after some phrases that end with a quoted string
// ("x\"q\"a@b", "\"q\"\"r\"a@b"), so the word assertions are written out as lookarounds.
std::optional<bool> BoostMatches(const std::string& text) {
  // Static, so the long pattern is rewritten and compiled once for the thousands of calls.
  static const boost::regex pattern = [] {
    std::string written = EmailPatternText();
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{"\\<", "(?<![[:w:]])(?=[[:w:]])"},
          {"\\>", "(?<=[[:w:]])(?![[:w:]])"}}) {
      for (size_t at = written.find(from); at != std::string::npos; at = written.find(from, at)) {
        written.replace(at, from.size(), to);
        // Continues behind the inserted text, so a replacement is not searched again.
        at += to.size();
      }
    }
    return boost::regex(written);
  }();
  try {
    // regex_match needs the whole text to match, not just a part of it.
    return boost::regex_match(text, pattern);
  } catch (const std::runtime_error&) {  // boost::regex_error included
    return std::nullopt;
  }
}

// Random texts of visible ASCII against the pattern itself: mailboxes and groups made of the
// grammar's tokens, then now and then a piece inserted or a character dropped.
TEST(UrlEmailsTest, AgreesWithThePattern) {
  // The quoted words and bracketed subdomains hide delimiters, such as an escaped quote, "@," or
  // an escaped bracket, where they must not end the token.
  const std::vector<std::string> words = {"a",  "B", "x1",    "_",          "-",     "a_",
                                          "!#", "1", "\"q\"", "\"a\\\"b\"", "\"@,\""};
  const std::vector<std::string> subdomains = {"b", "c1", "_", "-", "[1.2]", "[x\\]]", "\"q\""};
  const std::vector<std::string> strays = {"\"", "[", "]", ".", "@", ",",  ";",
                                           ":",  "<", ">", "(", ")", "\\", "a"};
  std::mt19937 random(41);
  // Gives 0 to n - 1, so n must not be zero.
  const auto below = [&random](size_t n) { return static_cast<size_t>(random() % n); };
  const auto any = [&](const std::vector<std::string>& from) { return from[below(from.size())]; };
  const auto dotted = [&](const std::vector<std::string>& parts) {
    std::string text = any(parts);
    for (size_t more = below(3); more > 0; --more) text += "." + any(parts);
    return text;
  };
  const auto mailbox = [&] {
    std::string phrase;
    // Two mailboxes in three get no phrase; the others draw zero to two words, placed directly
    // before the local part without a space.
    for (size_t count = below(3) == 0 ? below(3) : 0; count > 0; --count) phrase += any(words);
    return phrase + dotted(words) + "@" + dotted(subdomains);
  };
  int addresses = 0;
  for (int round = 0; round < 30000; ++round) {
    std::string text = mailbox();
    if (below(3) == 0) {
      // A quarter of the groups drop their first mailbox. The ones added next still bring their
      // comma, which gives texts such as "a:,b@c;".
      text = any(words) + ":" + (below(4) == 0 ? "" : text);
      for (size_t more = below(3); more > 0; --more) text += "," + mailbox();
      text += ";";
    }
    for (size_t edits = below(3); edits > 0; --edits) {
      // The position may be one past the end, where nothing can be erased and a piece is appended
      // instead. This also covers a text that edits have emptied.
      const size_t at = below(text.size() + 1);
      if (below(2) == 0 && at < text.size()) {
        text.erase(at, 1);
      } else {
        text.insert(at, any(strays));
      }
    }
    const std::optional<bool> expected = BoostMatches(text);
    if (!expected) continue;
    addresses += *expected;
    ASSERT_EQ(IsEmailAddress(text), *expected) << text;
  }
  // Agreement means little if nearly all texts fall on one side, so both addresses and
  // non-addresses must be well represented among the 30,000 rounds.
  EXPECT_GT(addresses, 5000);
  EXPECT_LT(addresses, 25000);
}

TEST(UrlEmailsTest, ManyMailboxesInAGroupCostOnePass) {
  std::string list = "g:";
  for (int i = 0; i < 8000; ++i) list += "a@b,";
  EXPECT_FALSE(IsEmailAddress(list));
  // Turns the trailing comma into the closing semicolon. The two lists differ in their last
  // character only, so the refusal above cannot be decided before the end.
  list.back() = ';';
  EXPECT_TRUE(IsEmailAddress(list));
}

TEST(UrlEmailsTest, CollectsNamesAndValuesOfQueryAndFragment) {
  Set emails;
  EXPECT_TRUE(FindEmailsInUrl(
      Network::Uri("https://h.example/p?to=user@example.com&x=1#again=user@example.com"), emails));
  // The address occurs in the query and again in the fragment, and the set keeps it once.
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
