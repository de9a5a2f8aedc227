/*
 * Tests the rule leaf that looks up a builtin match by name in the page's match results, returns
 * its flag and records its items when the flag is true. Match tables come from
 * MatchResultsBuilder, and the records are read back from the Computer passed to Evaluate. A
 * context may keep lookups between BeginMatches and EndMatches; the last test compares such a
 * context with one that keeps nothing, over random tables.
 */
#include "engine/logical_ast/feature_builtin.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/logical_ast/computer.h"
#include "engine/logical_ast/operators.h"
#include "engine/logical_ast/tests/test_nodes.h"
#include "testing/engine/match_results_builder.h"

namespace logical_ast {
namespace {

using phishing::Match;
using phishing::testing::MatchResultsBuilder;
using testing::Leaf;
using testing::RecordNames;

// Turns the outcome into a text that can be compared. Only std::runtime_error is caught; an
// exception of another kind leaves the helper and fails the test.
std::string ErrorOf(const FeatureBuiltin& node, Computer* context,
                    const phishing::analysis::MatchResults* matches) {
  try {
    node.Evaluate(context, nullptr, matches);
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "no error";
}

TEST(FeatureBuiltinTest, Failures) {
  Computer context(nullptr);
  const auto matches = MatchResultsBuilder().Add(Match::matchTrustedDomain, true).Build();
  // The name is in the table, so the null context is the only possible cause of this error.
  EXPECT_EQ(ErrorOf(FeatureBuiltin("matchTrustedDomain"), nullptr, &matches),
            "Invalid argument: computer is nullptr");
  // The name differs from the stored one by two swapped letters, and the error repeats it as the
  // rule wrote it.
  EXPECT_EQ(ErrorOf(FeatureBuiltin("matchTrustedDomian"), &context, &matches),
            "Logic error: a builtin feature not found: matchTrustedDomian");
  // Without a match table even a valid name is reported as not found.
  EXPECT_EQ(ErrorOf(FeatureBuiltin("matchTrustedDomain"), &context, nullptr),
            "Logic error: a builtin feature not found: matchTrustedDomain");
  EXPECT_TRUE(context.GetTriggeredFeatures().empty());
}

TEST(FeatureBuiltinTest, ResultsAndRecords) {
  const auto matches =
      MatchResultsBuilder()
          .Add(Match::matchHtmlByHash, false, {{"ignored", false}})
          .Add(Match::matchTrustedDomain, true)
          .Add(Match::matchHasSubstringsNormalized, true, {{"verify", false}, {"account", true}})
          .AddNamed("template-a", Match::matchNodeTemplate, true, {{"t", false}})
          .Build();
  struct Case {
    const char* name;
    bool result;
    std::vector<std::string> records;
  };
  // A record needs both a true flag and items: the first case has an item but is false, the second
  // is true but has no items.
  const Case cases[] = {
      {"matchHtmlByHash", false, {}},
      {"matchTrustedDomain", true, {}},
      {"matchHasSubstringsNormalized", true, {"matchHasSubstringsNormalized"}},
      // The record is named by the match id, not by the key it was found under.
      {"template-a", true, {"matchNodeTemplate"}},
  };
  for (const Case& c : cases) {
    Computer context(nullptr);
    EXPECT_EQ(FeatureBuiltin(c.name).Evaluate(&context, nullptr, &matches), c.result) << c.name;
    EXPECT_EQ(RecordNames(context.GetTriggeredFeatures()), c.records) << c.name;
  }

  Computer context(nullptr);
  FeatureBuiltin("matchHasSubstringsNormalized").Evaluate(&context, nullptr, &matches);
  // One record holds all items of the match, silent ones included, and its only key is the
  // feature's name.
  const auto& record = *context.GetTriggeredFeatures().at(0);
  ASSERT_EQ(record.GetItems().size(), 2u);
  EXPECT_EQ(record.GetItems().front().value, "verify");
  EXPECT_TRUE(record.GetItems().back().silent);
  EXPECT_EQ(record.GetKeys(), std::vector<std::string>{"matchHasSubstringsNormalized"});
}

TEST(FeatureBuiltinTest, RecordsStayWhenTheRuleIsFalseAndRepeatPerEvaluation) {
  const auto matches =
      MatchResultsBuilder().Add(Match::matchTrustedUrl, true, {{"u", false}}).Build();
  Computer context(nullptr);
  OperatorAnd rule(std::make_unique<FeatureBuiltin>("matchTrustedUrl"), Leaf(false));
  // The leaf writes its record directly, so the false right operand does not take it back, and the
  // second run adds another one.
  EXPECT_FALSE(context.EvaluateRule(rule, nullptr, &matches));
  EXPECT_FALSE(context.EvaluateRule(rule, nullptr, &matches));
  EXPECT_EQ(RecordNames(context.GetTriggeredFeatures()),
            (std::vector<std::string>{"matchTrustedUrl", "matchTrustedUrl"}));
}

// Within BeginMatches each name is looked up once: many nodes of one name, names the table
// lacks, another table given meanwhile, and the next page's table answer as a context that
// keeps nothing does.
TEST(FeatureBuiltinTest, KeptResultsAnswerAsLookupsByName) {
  std::mt19937 random(69);
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  const Match::Value kIds[] = {Match::matchHtmlByHash, Match::matchTrustedDomain,
                               Match::matchHasSubstringsNormalized, Match::matchTrustedUrl};
  std::vector<std::unique_ptr<FeatureBuiltin>> nodes;
  // Forty nodes share at most five names, so most lookups repeat a name already seen. About one
  // node in five asks for a name that no table has.
  for (int i = 0; i < 40; ++i) {
    nodes.push_back(std::make_unique<FeatureBuiltin>(
        pick(5) == 0 ? std::string("missing") : phishing::Match::ToString(kIds[pick(4)])));
  }
  auto table = [&] {
    MatchResultsBuilder builder;
    for (const Match::Value id : kIds) {
      // Each id is left out of about one table in four, so a name found on one page can be absent
      // on the next.
      if (pick(4) != 0) builder.Add(id, pick(2) == 0, {{"item", pick(2) == 0}});
    }
    return builder.Build();
  };
  auto outcomes = [&](Computer& context, const phishing::analysis::MatchResults& matches) {
    std::string text;
    for (const auto& node : nodes) {
      // Taken before ErrorOf, which evaluates the node too, so the difference covers two
      // evaluations: a true match with a non-silent item gives "no error/1 2", a missing name ends
      // in "/0 0".
      const size_t before = context.GetTriggeredFeatures().size();
      text += ErrorOf(*node, &context, &matches) + "/";
      bool result = false;
      try {
        result = node->Evaluate(&context, nullptr, &matches);
      } catch (const std::runtime_error&) {
      }
      text +=
          (result ? "1 " : "0 ") + std::to_string(context.GetTriggeredFeatures().size() - before);
    }
    return text;
  };
  Computer kept(nullptr);
  for (int page = 0; page < 30; ++page) {
    const auto matches = table();
    const auto other = table();
    Computer fresh(nullptr);
    // The tables are locals of this loop, so a new one may lie at the address of the last.
    // BeginMatches must therefore drop what was kept, even if the address looks the same.
    kept.BeginMatches(matches);
    EXPECT_EQ(outcomes(kept, matches), outcomes(fresh, matches)) << page;
    // This table was not given to BeginMatches, so results kept for the first one must not answer
    // for it; the next line checks that they still answer for the first.
    EXPECT_EQ(outcomes(kept, other), outcomes(fresh, other)) << page;
    EXPECT_EQ(outcomes(kept, matches), outcomes(fresh, matches)) << page;
    // Half of the pages end without EndMatches, so the next BeginMatches has to work after either
    // ending.
    if (pick(2) == 0) kept.EndMatches();
  }
}

}  // namespace
}  // namespace logical_ast
