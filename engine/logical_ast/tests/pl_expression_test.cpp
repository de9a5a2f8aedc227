/*
 * Tests an operator that wraps one operand, records a feature under its own name and can share its
 * result through a calculation identifier. Evaluation goes through a Computer, which holds both
 * the cached results and the list of triggered features. Without an identifier the operand runs
 * each time; with one, later evaluations in the same Computer reuse the first result, even from a
 * node with another name. Counters, trace lines and record names show which path was taken.
 */
#include "engine/logical_ast/pl_expression.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/logical_ast/computer.h"
#include "engine/logical_ast/tests/test_nodes.h"
#include "testing/web_analysis/recording_tracer.h"

namespace logical_ast {
namespace {

using testing::Leaf;
using testing::RecordNames;
using testing::ThrowingLeaf;
using Names = std::vector<std::string>;

// The node owns its operand, so the shared counter is held beside it to tell later whether the
// operand ran.
struct Expression {
  std::unique_ptr<OperatorPlExpression> node;
  std::shared_ptr<int> operandCalls;
};

// The counter has to be copied before the operand is moved into the node, after which the pointer
// here is null.
Expression Make(const std::string& name, std::unique_ptr<testing::RecordingLeaf> operand,
                std::optional<std::string> id, std::shared_ptr<ml::ITracer2> tracer = nullptr) {
  Expression e;
  e.operandCalls = operand->calls;
  e.node = std::make_unique<OperatorPlExpression>(std::move(operand), std::move(tracer), name);
  e.node->calculationId = std::move(id);
  return e;
}

bool Evaluate(const OperatorPlExpression& node, Computer& context) {
  return context.EvaluateRule(node, nullptr, nullptr);
}

TEST(PlExpressionTest, WithoutIdentifierOnlyATrueOperandRecords) {
  Computer context(nullptr);
  EXPECT_FALSE(Evaluate(*Make("pl0", Leaf(false), std::nullopt).node, context));
  EXPECT_TRUE(context.GetTriggeredFeatures().empty());

  auto e = Make("pl1", Leaf(true), std::nullopt);
  EXPECT_TRUE(Evaluate(*e.node, context));
  EXPECT_TRUE(Evaluate(*e.node, context));
  // Nothing is cached without an identifier, so two evaluations mean two operand calls and two
  // records.
  EXPECT_EQ(*e.operandCalls, 2);
  EXPECT_EQ(RecordNames(context.GetTriggeredFeatures()), (Names{"pl1", "pl1"}));
  const auto& record = *context.GetTriggeredFeatures().front();
  ASSERT_EQ(record.GetItems().size(), 1u);
  EXPECT_EQ(record.GetItems().front().value, "pl1");
  EXPECT_FALSE(record.GetItems().front().silent);
  EXPECT_EQ(record.GetKeys(), Names{"pl1"});
}

TEST(PlExpressionTest, AnIdentifierSharesOneResultAcrossEvaluationsAndNames) {
  for (bool value : {true, false}) {
    auto tracer = std::make_shared<web_testing::RecordingTracer>();
    Computer context(nullptr);
    auto first = Make("pl1", Leaf(value), "id", tracer);
    // The second operand has the opposite value, so an answer taken from it instead of the cache
    // would show at once.
    auto second = Make("pl2", Leaf(!value), "id", tracer);

    EXPECT_EQ(Evaluate(*first.node, context), value);
    // The record is stored for a false result too.
    EXPECT_EQ(RecordNames(context.GetTriggeredFeatures()), Names{"pl1"});
    EXPECT_EQ(Evaluate(*first.node, context), value);
    EXPECT_EQ(Evaluate(*second.node, context), value);
    EXPECT_EQ(*first.operandCalls, 1);
    EXPECT_EQ(*second.operandCalls, 0);
    const std::string bit = value ? "1" : "0";
    // The first evaluation computes and writes no line; the next two are hits, each traced under
    // the name of the node that asked.
    EXPECT_EQ(tracer->Lines(), (std::vector<web_testing::TracedLine>{
                                   {800, "cache hit PLExpression: pl1 result: " + bit},
                                   {800, "cache hit PLExpression: pl2 result: " + bit}}));
    // Clones under the reader's name reach the page list only for a true result.
    const Names expected = value ? Names{"pl1", "pl1", "pl2"} : Names{"pl1"};
    // For true, the first record is joined by one clone per hit, giving pl1, pl1, pl2. For false,
    // the two hits add nothing and the single stored record remains.
    EXPECT_EQ(RecordNames(context.GetTriggeredFeatures()), expected);
  }
}

TEST(PlExpressionTest, ACacheHitWritesNoLineWhenItsLevelIsOff) {
  // Hits are traced at level 800, so a limit of 799 is just low enough to silence them.
  const auto quiet = std::make_shared<web_testing::RecordingTracer>(799);
  Computer context(nullptr);
  auto expression = Make("pl1", Leaf(true), "id", quiet);
  EXPECT_TRUE(Evaluate(*expression.node, context));
  EXPECT_TRUE(Evaluate(*expression.node, context));
  EXPECT_EQ(*expression.operandCalls, 1);
  EXPECT_TRUE(quiet->Lines().empty());
}

TEST(PlExpressionTest, ACacheHitNeedsNoTracerAndNoOperand) {
  Computer context(nullptr);
  auto first = Make("pl1", Leaf(true), "id");
  Evaluate(*first.node, context);
  // With neither operand nor tracer, this node can answer only from the cache.
  OperatorPlExpression bare(nullptr, nullptr, "bare");
  bare.calculationId = "id";
  EXPECT_TRUE(Evaluate(bare, context));  // neither validated nor traced
  // An identifier with no stored result forces a real evaluation, and now the missing operand is
  // noticed.
  bare.calculationId = "other";
  try {
    Evaluate(bare, context);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "missing the only operand");
  }
}

TEST(PlExpressionTest, FailuresCacheAndRecordNothing) {
  auto e = Make("pl1", ThrowingLeaf(), "id");
  try {
    // Calling the node directly allows a null Computer, which is refused before the operand runs.
    e.node->Evaluate(nullptr, nullptr, nullptr);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Invalid argument: computer is nullptr");
  }
  EXPECT_EQ(*e.operandCalls, 0);

  Computer context(nullptr);
  EXPECT_THROW(Evaluate(*e.node, context), std::runtime_error);
  EXPECT_TRUE(context.GetTriggeredFeatures().empty());
  bool cached = false;
  // The exception left no entry under the identifier, so a failure is not remembered as a result.
  EXPECT_FALSE(context.FindCachedResult("id", cached, "pl1"));
}

}  // namespace
}  // namespace logical_ast
