/*
 * Checks the four text comparison operators, exact and case-insensitive equality and inclusion,
 * over single texts, lists and missing values. Each run builds two counting value nodes, joins
 * them with the chosen operator, evaluates once and reports "true", "false" or the error text.
 * Besides results, the tests pin down what is not done: operands that need not be read, and
 * patterns that need not be compiled again. Compilations are measured as differences of a running
 * count, so a test depends only on what it runs itself.
 */
#include "engine/logical_ast/string_operators.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "engine/data_providers/session_resources.h"
#include "engine/logical_ast/computer.h"
#include "engine/logical_ast/feature_builtin.h"
#include "engine/logical_ast/string_relations.h"

namespace logical_ast {
namespace {

using Texts = std::vector<std::string>;
// A text, a list, no value (std::monostate: the page has none).
using Value = std::variant<std::monostate, std::string, Texts>;

struct Counted {
  std::shared_ptr<int> calls = std::make_shared<int>(0);
};

// A missing value becomes a text node whose getter returns nothing, so there is no missing list
// here. An empty `Texts` is still a present list with no entries.
std::unique_ptr<Node> ValueNode(const Value& value, std::shared_ptr<int> calls) {
  if (const Texts* list = std::get_if<Texts>(&value)) {
    return std::make_unique<PLRVectorStringValue2>(
        [list = *list, calls](PagePtr, const phishing::ISessionResources*) {
          ++*calls;
          return std::optional<Texts>(list);
        });
  }
  std::optional<std::string> text;
  if (const std::string* s = std::get_if<std::string>(&value)) text = *s;
  return std::make_unique<PLRStringValue2>(
      [text, calls](PagePtr, const phishing::ISessionResources*) {
        ++*calls;
        return text;
      });
}

enum class Op { kStreq, kStrin, kICaseStreq, kICaseStrin };

// Takes ownership of both operands, which may be null. The operators are built without evaluating
// anything, so a test can tell building from evaluating.
std::unique_ptr<BoolNode> Make(Op op, std::unique_ptr<Node> left, std::unique_ptr<Node> right) {
  switch (op) {
    case Op::kStreq:
      return std::make_unique<OperatorStreq>(std::move(left), std::move(right));
    case Op::kStrin:
      return std::make_unique<OperatorStrin>(std::move(left), std::move(right));
    case Op::kICaseStreq:
      return std::make_unique<OperatorICaseStreq>(std::move(left), std::move(right));
    case Op::kICaseStrin:
      return std::make_unique<OperatorICaseStrin>(std::move(left), std::move(right));
  }
  return nullptr;
}

class StringOperatorsTest : public ::testing::Test {
 protected:
  // "true", "false" or the error text.
  std::string Run(Op op, const Value& left, const Value& right) {
    // A new tree for each run, so nothing held in the nodes can carry over. The call counters do
    // carry over: a test that checks them sets them to zero itself.
    const auto node = Make(op, ValueNode(left, leftCalls_), ValueNode(right, rightCalls_));
    try {
      return node->Evaluate(&context_, nullptr, nullptr) ? "true" : "false";
    } catch (const std::exception& error) {
      return error.what();
    }
  }

  Computer context_{std::make_shared<phishing::SessionResources>()};
  std::shared_ptr<int> leftCalls_ = std::make_shared<int>(0);
  std::shared_ptr<int> rightCalls_ = std::make_shared<int>(0);
};

TEST_F(StringOperatorsTest, RelationsOverTextsAndLists) {
  // Longer than the error messages quote: of the 600 bytes, the expected text keeps the first 508
  // and adds three dots, 511 in all.
  const std::string longText(600, 'z');
  struct Case {
    Op op;
    Value left, right;
    std::string result;
  };
  // The left text is what is looked for, the right one is where. Exact equality refuses two empty
  // texts but answers false if only one is empty. Case-insensitive equality holds if any whole
  // line of the right text equals the left one, so "" matches the empty line in "a\n\nb" while the
  // exact form does not. Characters such as the dot in "a.b" are taken literally. An empty list
  // forms no pairs, so even an empty left text raises no error against it.
  const Case cases[] = {
      {Op::kStreq, "", "", "Empty lhs or rhs in StringEq"},
      {Op::kStreq, "", "a", "false"},
      {Op::kStreq, "a", "", "false"},
      {Op::kStreq, "abc", "abc", "true"},
      {Op::kStreq, "abc", "ABC", "false"},
      {Op::kStrin, "b", "abc", "true"},
      {Op::kStrin, "abc", "b", "false"},
      {Op::kStrin, "", Texts{"first", "second"}, "Empty 'what' when StringInclude in first"},
      {Op::kStrin, "", Texts{}, "false"},
      {Op::kStrin, Texts{}, "", "false"},
      {Op::kStrin, "", longText,
       "Empty 'what' when StringInclude in " + longText.substr(0, 508) + "..."},
      {Op::kICaseStreq, "Login", "lOGIN", "true"},
      {Op::kICaseStreq, "Login", "Login here", "false"},
      {Op::kICaseStreq, "Login", "first line\nLOGIN\nlast", "true"},
      {Op::kICaseStreq, "a.b", "axb", "false"},
      {Op::kICaseStreq, "a\\b", "A\\B", "true"},
      {Op::kICaseStreq, "", "a\n\nb", "true"},
      {Op::kStreq, "", "a\n\nb", "false"},
      {Op::kICaseStreq, "", "", "Empty lhs or rhs in StringICaseEq"},
      {Op::kICaseStrin, "PAY", "please pay now", "true"},
      {Op::kICaseStrin,
       "\xC3\x84"
       "B",
       "x\xC3\xA4"
       "b",
       "true"},
      {Op::kICaseStrin, "(x)", "(X)", "true"},
      {Op::kICaseStrin, "", "where", "Empty 'what' when StringICaseInclude in where"},
      {Op::kICaseStrin, "", longText,
       "Empty 'what' when StringICaseInclude in " + longText.substr(0, 508) + "..."},
      // Lists: the first pair that holds decides.
      {Op::kStrin, Texts{"x", "b"}, "ab", "true"},
      {Op::kStrin, "b", Texts{"x", "ab"}, "true"},
      {Op::kStreq, Texts{"a", "b"}, Texts{"c", "b"}, "true"},
      {Op::kStreq, Texts{"a", "b"}, Texts{"c", "d"}, "false"},
      // An error on a pair before a match ends the evaluation; pairs after a match never run.
      {Op::kStrin, Texts{"", "a"}, "a", "Empty 'what' when StringInclude in a"},
      {Op::kStrin, Texts{"a", ""}, "a", "true"},
      // A right text that is not UTF-8 is searched as usual.
      {Op::kICaseStrin, "ab",
       "\xFF"
       "AB",
       "true"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.op, c.left, c.right), c.result)
        << "op " << static_cast<int>(c.op) << " case " << (&c - cases);
  }
}

TEST_F(StringOperatorsTest, AMissingLeftValueSparesTheRightOperand) {
  for (Op op : {Op::kStreq, Op::kStrin, Op::kICaseStreq, Op::kICaseStrin}) {
    *rightCalls_ = 0;
    EXPECT_EQ(Run(op, std::monostate{}, "x"), "false");
    // Checked before the next run, which does read the right operand. A missing value on either
    // side gives false, not an error.
    EXPECT_EQ(*rightCalls_, 0);
    EXPECT_EQ(Run(op, "x", std::monostate{}), "false");
  }
}

TEST_F(StringOperatorsTest, OperandsThatAreNoValuesAreRefusedBeforeAnyValueIsAsked) {
  for (Op op : {Op::kStreq, Op::kStrin, Op::kICaseStreq, Op::kICaseStrin}) {
    *leftCalls_ = 0;
    // Built outside the try block, so the refusal has to come from evaluating the operator, not
    // from making it.
    const auto node = Make(op, ValueNode("x", leftCalls_),
                           std::make_unique<FeatureBuiltin>("matchTrustedDomain"));
    try {
      node->Evaluate(&context_, nullptr, nullptr);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "Unable to determine args");
    }
    // The right operand's kind is checked before the left one is read, so the refusal costs no
    // read at all.
    EXPECT_EQ(*leftCalls_, 0);
    EXPECT_THROW(
        Make(op, nullptr, ValueNode("x", leftCalls_))->Evaluate(&context_, nullptr, nullptr),
        std::runtime_error);
  }
}

TEST_F(StringOperatorsTest, ARepeatedLeftTextCompilesOncePerEvaluation) {
  Texts right;
  // None of these contains "absent", so no match cuts the run short: two left texts against 100
  // right ones make 200 pairs.
  for (int i = 0; i < 100; ++i) right.push_back("text " + std::to_string(i));
  for (Op op : {Op::kICaseStreq, Op::kICaseStrin}) {
    // The count runs on across evaluations, so only its growth since this point is meaningful. It
    // is taken anew for each operator.
    const size_t before = ICasePatternCache::CompiledCount();
    EXPECT_EQ(Run(op, Texts{"absent", "absent"}, right), "false");
    EXPECT_EQ(ICasePatternCache::CompiledCount() - before, 1u);
    // Nothing is kept between evaluations.
    EXPECT_EQ(Run(op, Texts{"absent"}, right), "false");
    // Two in total since `before`: one from the first run and one from this run, which compiles
    // the same text again.
    EXPECT_EQ(ICasePatternCache::CompiledCount() - before, 2u);
  }
}

TEST_F(StringOperatorsTest, EachDistinctLeftTextCompilesOnce) {
  for (Op op : {Op::kICaseStreq, Op::kICaseStrin}) {
    const size_t before = ICasePatternCache::CompiledCount();
    // Six left texts, three of them distinct, against two right ones make twelve pairs. The
    // repeats are not adjacent, as "one" returns after "two", so keeping just the latest pattern
    // would compile more than three times.
    EXPECT_EQ(Run(op, Texts{"one", "two", "one", "three", "two", "three"}, Texts{"x", "y"}),
              "false");
    EXPECT_EQ(ICasePatternCache::CompiledCount() - before, 3u);
  }
}

TEST_F(StringOperatorsTest, InvalidUtf8LeftTextFailsToCompile) {
  // The left text becomes the pattern and must be valid UTF-8. The same byte in a right text is
  // merely searched, as the table above shows.
  EXPECT_NE(Run(Op::kICaseStrin, "\xFF", "x").find("Regex error"), std::string::npos);
}

TEST_F(StringOperatorsTest, LongRightTextEndsInBoundedTime) {
  // 10 << 20 is 10,485,760 bytes, all of them the letter a.
  const std::string big(10 << 20, 'a');
  EXPECT_EQ(Run(Op::kICaseStrin, "b", big), "false");
  EXPECT_EQ(Run(Op::kICaseStreq, "b", big), "false");
  // A long left text that nearly matches everywhere.
  const std::string almost = std::string(1000, 'a') + "c" + std::string(1000, 'A') + "b";
  // At nearly every position up to 1000 letters fit before the c is missing, which is the costly
  // case for a search that retries from each start.
  EXPECT_EQ(Run(Op::kICaseStrin, almost, big + "b"), "false");
  // The match exists only at the very end: the last 1000 letters of `big`, then C, 1000 more
  // letters and B, each equal to its counterpart but for case.
  EXPECT_EQ(Run(Op::kICaseStrin, almost, big + "C" + big.substr(0, 1000) + "B"), "true");
}

}  // namespace
}  // namespace logical_ast
