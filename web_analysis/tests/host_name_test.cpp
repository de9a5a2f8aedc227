#include "web_analysis/host_name.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "utils/regex/regex.h"

namespace web_analysis {
namespace {

// The pattern the test used to be: one unanchored search of the whole text.
const utils::regex::pcre2::Regex& HostNamePattern() {
  static const utils::regex::pcre2::Regex pattern(
      R"re((?:\*\.)?(?:[A-Za-z\d\-]{1,63}\.)+(?:(?:xn\-\-[A-Za-z\d\-]{1,59})|(?:[A-Za-z]{1,63})))re",
      true);
  return pattern;
}

TEST(HoldsHostNameTest, ALabelADotAndALetterInARow) {
  struct Case {
    std::string text;
    bool holds;
  };
  const Case cases[] = {
      {"shop.example", true},
      {"*.shop.example", true},
      {"Shop example.com Ltd", true},
      {"a.b", true},
      {"-.x", true},
      {"xn--p1ai.xn--80ak6aa92e", true},
      {"1.1.1.1", false},
      {"Example Shop", false},
      {"shop.", false},
      {".example", false},
      {"shop .example", false},
      {"shop.1example", false},
      {"shop..example", false},
      {"caf\xc3\xa9.\xc3\xa9t\xc3\xa9", false},
      {std::string("a\0.b", 4), false},
      {std::string("a.\0b", 4), false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HoldsHostName(c.text), c.holds) << c.text;
    EXPECT_EQ(HostNamePattern().Search(c.text), c.holds) << c.text;
  }
}

// The search gives the pattern's answer on random texts of the bytes that matter, invalid and
// valid UTF-8 among them.
TEST(HoldsHostNameTest, AgreesWithThePatternOnRandomTexts) {
  const std::string alphabet[] = {
      ".", ".", ".", "a", "Z",    "x",    "n",        "-",    "-",    "1",
      "9", "*", " ", "_", "\xc3", "\xa9", "\xc3\xa9", "\xff", "\x80", std::string(1, '\0')};
  std::mt19937 random(109);
  int holding = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const size_t pieces = random() % 12;
    for (size_t i = 0; i < pieces; ++i) {
      text += alphabet[random() % std::size(alphabet)];
    }
    const bool holds = HoldsHostName(text);
    ASSERT_EQ(holds, HostNamePattern().Search(text)) << text;
    holding += holds;
  }
  EXPECT_GT(holding, 500);  // both answers are common
  EXPECT_LT(holding, 19000);
}

}  // namespace
}  // namespace web_analysis
