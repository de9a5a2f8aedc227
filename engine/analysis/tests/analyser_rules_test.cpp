#include "engine/analysis/analyser_rules.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testing/web_analysis/error_of.h"

namespace phishing {
namespace analysis {
namespace {

using web_testing::ErrorOf;
using Texts = std::vector<std::string>;

// A result of `id` whose items are the given values; "!" in front marks a flagged one.
MatchResult Result(Match::Value id, bool positive, const Texts& values = {}) {
  MatchResult result;
  result.id = id;
  result.positive = positive;
  for (const std::string& value : values) {
    IDataProvider::Item item;
    item.silent = !value.empty() && value[0] == '!';
    item.value = item.silent ? value.substr(1) : value;
    result.items.push_back(item);
  }
  return result;
}

// Each record as its name and its items' values.
Texts Records(const RuleCheckResult& result) {
  Texts records;
  for (const auto& feature : result.features) {
    std::string record = feature->GetName() + ":";
    for (const auto& item : feature->GetItems()) record += " " + item.value;
    records.push_back(record);
  }
  return records;
}

RuleInfo Rule(const Texts& matches) {
  RuleInfo rule;
  rule.name = "rule";
  rule.matches = matches;
  return rule;
}

class AnalyserRulesTest : public ::testing::Test {
 protected:
  AnalyserRulesTest() {
    matches["matchUntrustedDomain"] = Result(Match::matchUntrustedDomain, true, {"evil.example"});
    matches["matchHtmlByHash"] = Result(Match::matchHtmlByHash, true);
    matches["matchTrustedDomain"] = Result(Match::matchTrustedDomain, false, {"!quiet.example"});
    matches["matchHasSubstringsNormalized"] =
        Result(Match::matchHasSubstringsNormalized, true, {"login", "!paypal", "!second"});
    matches["matchTrustedUrl"] = Result(Match::matchTrustedUrl, false);
    // The template matcher keys its result by the template's name.
    matches["bank template"] = Result(Match::matchNodeTemplate, true, {"node"});
  }

  AnalyserRules analyser{nullptr};
  MatchResults matches;
};

TEST_F(AnalyserRulesTest, TriggersWhenEveryListedMatchIsPositive) {
  const struct {
    Texts listed;
    uint32_t state;
    Texts records;
    uint8_t itemFlag;
  } cases[] = {
      {{"matchUntrustedDomain", "matchHtmlByHash"},
       1,
       {"matchUntrustedDomain: evil.example", "matchHtmlByHash:"},
       0},
      {{"matchHtmlByHash", "matchHtmlByHash"}, 1, {"matchHtmlByHash:", "matchHtmlByHash:"}, 0},
      {{"bank template"}, 1, {"matchNodeTemplate: node"}, 0},
      // Positive, the second with a flagged item.
      {{"matchUntrustedDomain", "matchHasSubstringsNormalized"},
       1,
       {"matchUntrustedDomain: evil.example", "matchHasSubstringsNormalized: login paypal second"},
       1},
      // One negative or missing: no records.
      {{"matchUntrustedDomain", "matchTrustedUrl"}, 0, {}, 0},
      {{"matchUntrustedDomain", "matchSkipTrustedDomain"}, 0, {}, 0},
      {{"matchTrustedUrl", "matchUntrustedDomain"}, 0, {}, 0},
      // First missing, second negative with a flagged item.
      {{"matchSkipTrustedDomain", "matchTrustedDomain"}, 0, {}, 1},
      // The flag of a result after a negative one is still found.
      {{"matchTrustedUrl", "matchUntrustedDomain", "matchHasSubstringsNormalized"}, 0, {}, 1},
      // A negative first result with a flagged item.
      {{"matchTrustedDomain", "matchUntrustedDomain"}, 0, {}, 1},
  };
  for (const auto& c : cases) {
    const RuleCheckResult result = analyser.CheckRule(Rule(c.listed), matches);
    EXPECT_EQ(result.state, c.state) << c.listed.front();
    EXPECT_EQ(Records(result), c.records) << c.listed.front();
    EXPECT_EQ(result.itemFlag, c.itemFlag) << c.listed.front();
    EXPECT_EQ(result.silent, 0) << c.listed.front();
  }
}

TEST_F(AnalyserRulesTest, RecordsCopyTheItems) {
  const RuleCheckResult result = analyser.CheckRule(Rule({"matchUntrustedDomain"}), matches);
  matches.clear();
  ASSERT_EQ(result.features.size(), 1u);
  EXPECT_EQ(result.features[0]->GetItems().front().value, "evil.example");
  EXPECT_EQ(result.features[0]->GetKeys(), Texts{"matchUntrustedDomain"});
}

TEST_F(AnalyserRulesTest, RefusesFaultyRules) {
  RuleInfo unnamed;
  EXPECT_EQ(ErrorOf([&] { analyser.CheckRule(unnamed, matches); }), "Rule name is empty");
  unnamed.matches = {"matchHtmlByHash"};
  EXPECT_EQ(ErrorOf([&] { analyser.CheckRule(unnamed, matches); }), "Rule name is empty");
  EXPECT_EQ(ErrorOf([&] { analyser.CheckRule(Rule({}), matches); }), "Matches list is empty");

  // A positive result without a match name cannot name its record.
  matches["odd"] = Result(Match::matchNotSet, true);
  EXPECT_NE(ErrorOf([&] { analyser.CheckRule(Rule({"odd"}), matches); }), "no error");
  EXPECT_EQ(analyser.CheckRule(Rule({"matchTrustedUrl", "odd"}), matches).state, 0u);
}

}  // namespace
}  // namespace analysis
}  // namespace phishing
