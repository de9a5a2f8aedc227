/*
 * Exercises the boolean operator nodes and the value nodes by building small trees and evaluating
 * them with a Computer, a null page and null match results. Leaves with call counters, throwing
 * leaves and value nodes placed where a boolean is expected reveal which operands were really run
 * or cast. Records left in the Computer show the same for leaves that were true. The plain forms
 * stop once the left operand decides, while the deoptimized ones run both.
 */
#include "engine/logical_ast/operators.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/logical_ast/computer.h"
#include "engine/logical_ast/tests/test_nodes.h"

namespace logical_ast {
namespace {

using testing::Leaf;
using testing::RecordingLeaf;
using testing::RecordNames;
using testing::ThrowingLeaf;

// Builds a node that has a value but is not a BoolNode. An operator can hold it, and std::bad_cast
// appears only when the operator tries to use it as a boolean, which makes it a probe for when
// that cast happens.
std::unique_ptr<Node> ValueNode() {
  return std::make_unique<PLRStringValue2>(
      [](PagePtr, const phishing::ISessionResources*) { return std::optional<std::string>("x"); });
}

// Gives every operator type the same factory signature, so that the makers can sit in one list and
// a test can loop over them.
template <typename Op>
std::unique_ptr<IOperatorBinary> Binary(std::unique_ptr<Node> left, std::unique_ptr<Node> right) {
  return std::make_unique<Op>(std::move(left), std::move(right));
}

using BinaryMaker =
    std::function<std::unique_ptr<IOperatorBinary>(std::unique_ptr<Node>, std::unique_ptr<Node>)>;

// The plain and the deoptimized forms share the rules on missing operands and destruction order,
// so tests of those rules run over this list. Tests of evaluation order must not, as the forms
// differ there.
const std::vector<BinaryMaker>& AllBinaryOperators() {
  static const std::vector<BinaryMaker> makers = {Binary<OperatorAnd>, Binary<OperatorOr>,
                                                  Binary<deoptimized::OperatorAnd>,
                                                  Binary<deoptimized::OperatorOr>};
  return makers;
}

// Turns a std::runtime_error into its text. std::bad_cast is not derived from that class, so it
// passes through and fails the calling test instead of being mistaken for a message.
std::string ErrorOf(const BoolNode& node, Computer& context) {
  try {
    node.Evaluate(&context, nullptr, nullptr);
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "no error";
}

// GoogleTest builds a new fixture for each test, so records gathered in one test's Computer cannot
// show up in another.
class OperatorsTest : public ::testing::Test {
 protected:
  Computer context_{nullptr};
};

TEST_F(OperatorsTest, MissingOperandsFailBeforeAnythingRuns) {
  EXPECT_EQ(ErrorOf(OperatorNot(nullptr), context_), "missing the only operand");
  for (const BinaryMaker& make : AllBinaryOperators()) {
    auto left = Leaf(true);
    auto right = Leaf(true);
    // The counter is shared with the leaf, so this copy stays readable after the leaf has been
    // moved into an operator and destroyed with it.
    const auto leftCalls = left->calls;
    const auto rightCalls = right->calls;
    EXPECT_EQ(ErrorOf(*make(nullptr, std::move(right)), context_), "missing left operand");
    // When both operands are missing, the left one is reported.
    EXPECT_EQ(ErrorOf(*make(nullptr, nullptr), context_), "missing left operand");
    EXPECT_EQ(ErrorOf(*make(std::move(left), nullptr), context_), "missing right operand");
    // A present operand must not run when its partner is missing, so both counters stay at zero.
    EXPECT_EQ(*leftCalls + *rightCalls, 0);
  }
}

TEST_F(OperatorsTest, TruthTables) {
  for (bool a : {false, true}) {
    for (bool b : {false, true}) {
      EXPECT_EQ(OperatorAnd(Leaf(a), Leaf(b)).Evaluate(&context_, nullptr, nullptr), a && b);
      EXPECT_EQ(OperatorOr(Leaf(a), Leaf(b)).Evaluate(&context_, nullptr, nullptr), a || b);
      EXPECT_EQ(deoptimized::OperatorAnd(Leaf(a), Leaf(b)).Evaluate(&context_, nullptr, nullptr),
                a && b);
      EXPECT_EQ(deoptimized::OperatorOr(Leaf(a), Leaf(b)).Evaluate(&context_, nullptr, nullptr),
                a || b);
    }
    EXPECT_EQ(OperatorNot(Leaf(a)).Evaluate(&context_, nullptr, nullptr), !a);
  }
}

TEST_F(OperatorsTest, ShortCircuitNeverTouchesTheDecidedRightOperand) {
  // A value node or a throwing leaf on the right is not even cast.
  EXPECT_FALSE(OperatorAnd(Leaf(false), ValueNode()).Evaluate(&context_, nullptr, nullptr));
  EXPECT_FALSE(OperatorAnd(Leaf(false), ThrowingLeaf()).Evaluate(&context_, nullptr, nullptr));
  EXPECT_TRUE(OperatorOr(Leaf(true), ValueNode()).Evaluate(&context_, nullptr, nullptr));
  EXPECT_TRUE(OperatorOr(Leaf(true), ThrowingLeaf()).Evaluate(&context_, nullptr, nullptr));
  // Undecided: the right operand runs and its kind is checked.
  EXPECT_THROW(OperatorAnd(Leaf(true), ValueNode()).Evaluate(&context_, nullptr, nullptr),
               std::bad_cast);
  // A false left operand leaves the "or" open, so the right leaf runs and its exception reaches
  // the caller unchanged.
  EXPECT_THROW(OperatorOr(Leaf(false), ThrowingLeaf()).Evaluate(&context_, nullptr, nullptr),
               std::runtime_error);
}

TEST_F(OperatorsTest, DeoptimisedFormsAlwaysRunBothOperands) {
  // False on the left already settles an "and", so the exception can come only from the right
  // operand having been run anyway.
  EXPECT_THROW(
      deoptimized::OperatorAnd(Leaf(false), ThrowingLeaf()).Evaluate(&context_, nullptr, nullptr),
      std::runtime_error);
  EXPECT_THROW(
      deoptimized::OperatorOr(Leaf(true), ValueNode()).Evaluate(&context_, nullptr, nullptr),
      std::bad_cast);
  // The left operand is cast and evaluated before the right one is looked at.
  auto right = Leaf(true);
  const auto rightCalls = right->calls;
  EXPECT_THROW(
      deoptimized::OperatorAnd(ValueNode(), std::move(right)).Evaluate(&context_, nullptr, nullptr),
      std::bad_cast);
  // The bad cast on the left ends the evaluation, so running both operands holds only while the
  // first one succeeds.
  EXPECT_EQ(*rightCalls, 0);
}

TEST_F(OperatorsTest, DeoptimisedOrKeepsTheRecordsOfBothLeaves) {
  EXPECT_TRUE(deoptimized::OperatorOr(Leaf(true, "a"), Leaf(true, "b"))
                  .Evaluate(&context_, nullptr, nullptr));
  // Both leaves were true and left a record, in left to right order. The plain form below gives
  // the same answer but records only "a", so swapping one form for the other changes what is
  // reported.
  EXPECT_EQ(RecordNames(context_.GetTriggeredFeatures()), (std::vector<std::string>{"a", "b"}));

  // A second Computer keeps the records of the first evaluation out of this comparison.
  Computer shortCircuit(nullptr);
  EXPECT_TRUE(
      OperatorOr(Leaf(true, "a"), Leaf(true, "b")).Evaluate(&shortCircuit, nullptr, nullptr));
  EXPECT_EQ(RecordNames(shortCircuit.GetTriggeredFeatures()), (std::vector<std::string>{"a"}));
}

TEST_F(OperatorsTest, NotOverAValueNodeFailsAtEvaluation) {
  // Construction accepts the wrong kind of operand without complaint; the check waits until
  // Evaluate.
  OperatorNot node(ValueNode());
  EXPECT_THROW(node.Evaluate(&context_, nullptr, nullptr), std::bad_cast);
}

TEST_F(OperatorsTest, RightOperandIsDestroyedBeforeLeft) {
  // The list is shared with the nodes because they write to it from their destructors and it is
  // read after they are gone.
  auto order = std::make_shared<std::vector<std::string>>();
  struct Tracked : BoolNode {
    Tracked(std::string name, std::shared_ptr<std::vector<std::string>> order)
        : name(std::move(name)), order(std::move(order)) {}
    ~Tracked() override { order->push_back(name); }
    bool Evaluate(Computer*, const PagePtr&,
                  const phishing::analysis::MatchResults*) const override {
      return true;
    }
    std::string name;
    std::shared_ptr<std::vector<std::string>> order;
  };
  for (const BinaryMaker& make : AllBinaryOperators()) {
    order->clear();
    // The result is not stored, so the operator and its operands are destroyed at the end of this
    // statement and the order is complete on the next line.
    make(std::make_unique<Tracked>("left", order), std::make_unique<Tracked>("right", order));
    EXPECT_EQ(*order, (std::vector<std::string>{"right", "left"}));
  }
}

TEST(ValueNodesTest, GettersAnswerUnchangedAndAnEmptyGetterThrows) {
  int seen = 0;
  // The pointer does not refer to a real resources object. It is only passed along and compared,
  // and must not be dereferenced.
  const auto* resources = reinterpret_cast<const phishing::ISessionResources*>(&seen);
  PLRStringValue2 text([&](PagePtr, const phishing::ISessionResources* r) {
    EXPECT_EQ(r, resources);
    return std::optional<std::string>();
  });
  EXPECT_FALSE(text.GetValue(nullptr, resources).has_value());

  PLRVectorStringValue2 list([](PagePtr, const phishing::ISessionResources*) {
    return std::optional<std::vector<std::string>>({"a", "b"});
  });
  EXPECT_EQ(list.GetValue(nullptr, nullptr), (std::vector<std::string>{"a", "b"}));

  // Building a node from a null getter succeeds; the empty std::function throws when it is called.
  EXPECT_THROW(PLRStringValue2(nullptr).GetValue(nullptr, nullptr), std::bad_function_call);
  EXPECT_THROW(PLRVectorStringValue2(nullptr).GetValue(nullptr, nullptr), std::bad_function_call);
}

}  // namespace
}  // namespace logical_ast
