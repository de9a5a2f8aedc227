#include "engine/builtin_match.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace phishing {
namespace {

std::string ErrorOf(void (*call)(Match::Value), Match::Value value) {
  try {
    call(value);
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "no error";
}

void CallToString(Match::Value value) { Match::ToString(value); }
void CallGetDataProviderName(Match::Value value) { Match::GetDataProviderName(value); }

Match::Value Id(uint32_t value) { return static_cast<Match::Value>(value); }

struct NamedMatch {
  Match::Value id;
  const char* name;
  const char* provider;  // null: the match reads no provider
};

const NamedMatch kMatches[] = {
    {Match::matchTrustedDomain, "matchTrustedDomain", "trusted_domains"},
    {Match::matchUntrustedDomain, "matchUntrustedDomain", nullptr},
    {Match::matchHasSubstringsNormalized, "matchHasSubstringsNormalized", "substrings"},
    {Match::matchNodeTemplate, "matchNodeTemplate", "templates"},
    {Match::matchHtmlByHash, "matchHtmlByHash", "html_hashes"},
    {Match::matchHtmlNormalizedByHash, "matchHtmlNormalizedByHash", "html_hashes_normalized"},
    {Match::matchTrustedUrl, "matchTrustedUrl", nullptr},
    {Match::matchSkipTrustedDomain, "matchSkipTrustedDomain", "skip_trusted_domains"},
};

TEST(BuiltinMatchTest, NamesAndProvidersOfEveryId) {
  for (const NamedMatch& match : kMatches) {
    SCOPED_TRACE(match.name);
    const std::string& name = Match::ToString(match.id);
    EXPECT_EQ(name, match.name);
    EXPECT_EQ(&name, &Match::ToString(match.id)) << "the same process-wide text every call";
    if (match.provider != nullptr) {
      EXPECT_EQ(Match::GetDataProviderName(match.id), match.provider);
    } else {
      EXPECT_EQ(ErrorOf(CallGetDataProviderName, match.id),
                std::string("Data provider does not exist for ") + match.name);
    }
  }
}

TEST(BuiltinMatchTest, IdsWithoutNameOrProviderFail) {
  struct Case {
    void (*call)(Match::Value);
    uint32_t value;
    const char* error;
  };
  const Case cases[] = {
      {CallToString, 0, "Match has not builtin name: matchNotSet"},
      {CallToString, 9, "Unknown type: 9"},
      {CallToString, 4294967295u, "Unknown type: 4294967295"},
      {CallGetDataProviderName, 0, "Match not set"},
      {CallGetDataProviderName, 9, "Unknown match type: 9"},
      {CallGetDataProviderName, 4294967295u, "Unknown match type: 4294967295"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.call, Id(c.value)), c.error) << c.value;
}

TEST(BuiltinMatchTest, NamedMatchesLeaveOutTheTemplateMatch) {
  const std::vector<Match::Value> expected = {Id(1), Id(2), Id(3), Id(5), Id(6), Id(7), Id(8)};
  EXPECT_EQ(Match::GetNamedMatches(), expected);
  std::vector<std::string> names;
  for (Match::Value id : expected) names.push_back(Match::ToString(id));
  EXPECT_EQ(Match::GetNames(), names);
}

TEST(BuiltinMatchTest, FromStringKnowsOnlyTheNamedMatches) {
  for (Match::Value id : Match::GetNamedMatches()) {
    EXPECT_EQ(Match::FromString(Match::ToString(id)), id);
  }
  for (const char* text : {"matchNodeTemplate", "matchNotSet", "", "matchtrusteddomain",
                           "matchTrustedDomain ", "trusted_domains"}) {
    EXPECT_EQ(Match::FromString(text), Match::matchNotSet) << '"' << text << '"';
  }
}

TEST(BuiltinMatchTest, ConcurrentFirstUse) {
  std::vector<std::thread> threads;
  std::vector<const std::string*> names(8);
  for (size_t i = 0; i < names.size(); ++i) {
    threads.emplace_back([&names, i] {
      names[i] = &Match::ToString(Match::matchHtmlByHash);
      Match::GetDataProviderName(Match::matchHtmlByHash);
      Match::GetNames();
      Match::FromString("matchTrustedUrl");
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string* name : names) EXPECT_EQ(name, names[0]);
  EXPECT_EQ(*names[0], "matchHtmlByHash");
}

}  // namespace
}  // namespace phishing
