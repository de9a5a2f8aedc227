/*
 * Runs single rules through an analyser and checks their state, recorded features and errors. The
 * fixture's one analyser serves each check of a test, so results cached by one rule are there for
 * the next, while gtest builds a new fixture per test. Leaves are given a text to record, so the
 * names in a result show which leaves were evaluated and in what order.
 */
#include "engine/analysis/analyser_rules_v2.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/data_providers/session_resources.h"
#include "engine/logical_ast/operators.h"
#include "engine/logical_ast/pl_expression.h"
#include "engine/logical_ast/tests/test_nodes.h"
#include "testing/web_analysis/error_of.h"
#include "testing/web_analysis/extractor_builder.h"

namespace phishing {
namespace analysis {
namespace {

using logical_ast::testing::Leaf;
using logical_ast::testing::ThrowingLeaf;
using web_testing::ErrorOf;
using Texts = std::vector<std::string>;

// Keeps the order of the features, so comparing with a list also checks the order of recording.
Texts Names(const RuleCheckResult& result) {
  Texts names;
  for (const auto& feature : result.features) names.push_back(feature->GetName());
  return names;
}

RuleInfoV2 Rule(std::unique_ptr<logical_ast::Node> tree, std::string name = "rule") {
  RuleInfoV2 rule;
  rule.name = std::move(name);
  rule.tree = std::move(tree);
  return rule;
}

// An expression named `name` over a leaf that records `record`, sharing results under `id`.
std::unique_ptr<logical_ast::Node> Shared(const std::string& name, const std::string& id,
                                          bool result, const std::string& record) {
  auto expression =
      std::make_unique<logical_ast::OperatorPlExpression>(Leaf(result, record), nullptr, name);
  expression->calculationId = id;
  return expression;
}

class AnalyserRulesV2Test : public ::testing::Test {
 protected:
  RuleCheckResult Check(const RuleInfoV2& rule, bool detailed = false) {
    return analyser.CheckRule(rule, matches, nullptr, page, detailed);
  }

  AnalyserRulesV2 analyser{std::make_shared<SessionResources>(), nullptr};
  MatchResults matches;
  logical_ast::PagePtr page = web_testing::MakeExtractor("http://a.b/");
};

TEST_F(AnalyserRulesV2Test, OutcomesAndTheirRecords) {
  using logical_ast::deoptimized::OperatorOr;
  const auto fires =
      Rule(std::make_unique<logical_ast::OperatorAnd>(Leaf(true, "a"), Leaf(true, "b")));
  // Both operands are false, so the OR cannot settle on the first one; the second leaf has no
  // text, which leaves "c" as the sole record.
  const auto fails = Rule(std::make_unique<OperatorOr>(Leaf(false, "c"), Leaf(false)));
  const struct {
    const RuleInfoV2* rule;
    bool detailed;
    uint32_t state;
    Texts records;
  } cases[] = {
      {&fires, false, 1, {"a", "b"}},
      {&fires, true, 1, {"a", "b"}},
      {&fails, false, 0, {}},
      {&fails, true, 0, {"c"}},
  };
  // A failed rule returns its records only in detailed mode: "c" shows up with `detailed` set, and
  // the list is empty without it.
  for (const auto& c : cases) {
    const RuleCheckResult result = Check(*c.rule, c.detailed);
    EXPECT_EQ(result.state, c.state);
    // Only this rule's records, not those that earlier checks left in the context.
    EXPECT_EQ(Names(result), c.records) << c.state << c.detailed;
    EXPECT_EQ(result.silent, 0);
    EXPECT_EQ(result.itemFlag, 0);
  }
}

TEST_F(AnalyserRulesV2Test, LaterRulesShareCachedResults) {
  // Same identifier, different leaves: if the second leaf ran, "other" would appear among the
  // names.
  const auto first = Rule(Shared("first", "id", true, "leaf"));
  const auto second = Rule(Shared("second", "id", true, "other"));
  EXPECT_EQ(Names(Check(first)), (Texts{"leaf", "first"}));
  // A cache hit: the second expression's leaf is not evaluated; the cached record comes back
  // under its name.
  const RuleCheckResult again = Check(second);
  EXPECT_EQ(again.state, 1u);
  EXPECT_EQ(Names(again), Texts{"second"});

  // A false result is cached too. The first detailed check lists the leaf and the expression; the
  // second is a hit that brings back no record, not even in detailed mode.
  const auto cachedFalse = Rule(Shared("x", "false-id", false, "seen"));
  EXPECT_EQ(Names(Check(cachedFalse, true)), (Texts{"seen", "x"}));
  EXPECT_EQ(Names(Check(cachedFalse, true)), Texts{});
}

TEST_F(AnalyserRulesV2Test, RefusesFaultyRulesAndPassesEvaluationErrors) {
  // The name is checked before the tree, since this rule lacks both and the error speaks of the
  // name.
  EXPECT_EQ(ErrorOf([&] { Check(Rule(nullptr, "")); }), "Rule name is empty");
  EXPECT_EQ(ErrorOf([&] { Check(Rule(nullptr)); }), "Rule AST is empty");
  // The root is a string node, which has no true or false outcome to report.
  EXPECT_THROW(Check(Rule(std::make_unique<logical_ast::PLRStringValue2>(nullptr))), std::bad_cast);
  EXPECT_EQ(
      ErrorOf([&] {
        // The left leaf is true, so the AND has to go on to the throwing one.
        Check(Rule(std::make_unique<logical_ast::OperatorAnd>(Leaf(true, "lost"), ThrowingLeaf())));
      }),
      "leaf failed");
  // The failed rule's records do not reach the next rule's result.
  EXPECT_EQ(Names(Check(Rule(Leaf(true, "next")))), Texts{"next"});
}

}  // namespace
}  // namespace analysis
}  // namespace phishing
