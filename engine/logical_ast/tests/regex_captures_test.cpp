/*
 * Checks that a regex applied to an operand node yields the right captures, reads a shared operand
 * only as often as it must, and gives the same answer with and without screening. Operands are
 * nodes whose getters add to a counter held by the fixture, which is how a fresh read is told from
 * a stored one. An evaluation can be flattened to one string, be it captures, no value or an error
 * text; the screening test instead compares the raw results of two objects built from the same
 * pattern.
 */
#include "engine/logical_ast/regex_captures.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/data_providers/session_resources.h"
#include "engine/logical_ast/computer.h"
#include "engine/logical_ast/operators.h"
#include "engine/logical_ast/string_operators.h"
#include "testing/web_analysis/extractor_builder.h"

namespace logical_ast {
namespace {

using Texts = std::vector<std::string>;

// A text node (or a list node) whose getter counts its calls; `sharedAs` as given.
std::unique_ptr<Node> Counting(std::optional<Texts> value, bool list, std::shared_ptr<int> calls,
                               SharedName sharedAs = nullptr) {
  // A list node hands `value` back unchanged, so a missing value and an empty list stay distinct.
  // A text node below turns an empty list into an exception instead.
  if (list) {
    auto node = std::make_unique<PLRVectorStringValue2>(
        [value, calls](const PagePtr&, const phishing::ISessionResources*) {
          ++*calls;
          return value;
        });
    node->sharedAs = std::move(sharedAs);
    return node;
  }
  auto node = std::make_unique<PLRStringValue2>(
      [value, calls](const PagePtr&,
                     const phishing::ISessionResources*) -> std::optional<std::string> {
        // Counted before the outcome is decided, so a read that yields nothing or throws counts
        // too. The total of 18 in the first test relies on this.
        ++*calls;
        if (!value) return std::nullopt;
        if (value->empty()) throw std::runtime_error("no text");
        return value->front();
      });
  node->sharedAs = std::move(sharedAs);
  return node;
}

RegexCaptures Over(std::unique_ptr<Node> operand, const std::string& pattern) {
  return RegexCaptures(std::move(operand), utils::regex::pcre2::Regex(pattern, false));
}

// "none", the captures joined by "|", or the error text.
std::string Outcome(const RegexCaptures& captures, Computer* context, const PagePtr& page) {
  try {
    const std::optional<Texts> texts = captures(context, page, nullptr);
    if (!texts) return "none";
    std::string joined;
    // The separator goes in only once something has been joined. A present list without captures
    // therefore gives "", which differs from the "none" of a missing value.
    for (const std::string& text : *texts) joined += (joined.empty() ? "" : "|") + text;
    return joined;
  } catch (const std::exception& error) {
    return error.what();
  }
}

// GoogleTest builds a new fixture for each test, so the context and the count start fresh. Nodes
// hold copies of the `calls_` pointer and all add to the same integer.
class RegexCapturesTest : public ::testing::Test {
 protected:
  Computer context_{std::make_shared<phishing::SessionResources>()};
  PagePtr page_ = web_testing::ExtractorBuilder().Url("http://a.test/").Build();
  std::shared_ptr<int> calls_ = std::make_shared<int>(0);
};

TEST_F(RegexCapturesTest, CapturesOfTheOperandInOrderWithAndWithoutContext) {
  struct Case {
    std::optional<Texts> operand;  // one text for a text node; empty: its getter throws
    bool list;
    std::string expected;
  };
  const Case cases[] = {
      {Texts{"pay-bank-x"}, false, "pay"}, {Texts{"pay-bank", "x", "shop-a"}, true, "pay|shop"},
      {Texts{"nothing"}, false, ""},       {std::nullopt, false, "none"},
      {std::nullopt, true, "none"},        {Texts{}, false, "no text"},
  };
  for (const Case& c : cases) {
    // One object per case serves all three evaluations below. The pattern wants lower-case letters
    // at the start and then a dash: of "pay-bank", "x" and "shop-a", the middle text adds no
    // entry, which leaves "pay|shop".
    const RegexCaptures value = Over(Counting(c.operand, c.list, calls_), "^([a-z]+)-");
    EXPECT_EQ(Outcome(value, &context_, page_), c.expected);
    EXPECT_EQ(Outcome(value, nullptr, page_), c.expected);
    // The counting getters ignore their page argument, so a null page must change nothing in the
    // outcome.
    EXPECT_EQ(Outcome(value, &context_, nullptr), c.expected);
  }
  // Six cases, each evaluated three times, make 18 reads.
  EXPECT_EQ(*calls_, 18);  // an unshared operand is read by every evaluation
  // The object is built before `Outcome` enters its try block, so the message can only be caught
  // here if the null operand is refused on evaluation, not on construction.
  EXPECT_EQ(Outcome(Over(nullptr, "(a)"), &context_, page_), "Unsupported regex operand");
  auto notAValue = std::make_unique<OperatorNot>(std::make_unique<OperatorStrin>(
      Counting(Texts{"a"}, false, calls_), Counting(Texts{"a"}, false, calls_)));
  EXPECT_EQ(Outcome(Over(std::move(notAValue), "(a)"), &context_, page_),
            "Unsupported regex operand");
  // Still 18: the boolean operand was refused without reading the two texts inside it.
  EXPECT_EQ(*calls_, 18);
}

// Regexes over operands of one shared name read that value once per page of an evaluation
// context; without a context each reads it.
TEST_F(RegexCapturesTest, RegexesOverASharedValueReadItOncePerPage) {
  const SharedName name = std::make_shared<const std::string>("URL.PATH");
  // The two operands are separate nodes that add to one counter. What ties them together is the
  // same `name` pointer given to both.
  const RegexCaptures first = Over(Counting(Texts{"/pay/bank"}, false, calls_, name), "/([a-z]+)");
  const RegexCaptures second = Over(Counting(Texts{"/pay/bank"}, false, calls_, name), "([a-z]+)$");
  EXPECT_EQ(Outcome(first, &context_, page_), "pay");
  EXPECT_EQ(Outcome(second, &context_, page_), "bank");
  EXPECT_EQ(Outcome(first, &context_, page_), "pay");
  // Three evaluations, one read: the second regex reuses the value that the first one's operand
  // supplied.
  EXPECT_EQ(*calls_, 1);
  const PagePtr next = web_testing::ExtractorBuilder().Url("http://b.test/").Build();
  EXPECT_EQ(Outcome(second, &context_, next), "bank");
  // A new page needs its own read, even though the context is the same.
  EXPECT_EQ(*calls_, 2);
  EXPECT_EQ(Outcome(first, nullptr, next), "pay");
  EXPECT_EQ(first(nullptr, next, nullptr), Texts{"pay"});
  // The two evaluations without a context read once each, which takes the count from 2 to 4,
  // although this page's value had already been read through the context.
  EXPECT_EQ(*calls_, 4);
}

// A regex that screens short texts by the literals its matches need captures what one that
// searches every text captures, over rule patterns and texts of every shape the screen reads:
// alternations, case, k and s beyond ASCII, invalid UTF-8, lists, and texts too long to screen.
TEST_F(RegexCapturesTest, ScreenedCapturesEqualThoseOfEveryTextSearched) {
  const std::string patterns[] = {
      "(?i)/pay-([0-9]+)-([a-z]+)[0-9]{2,4}",
      "/pay-([0-9]+)",
      "^([a-z]+)-",
      ".*(Login)[0-9]+.*",
      "(?i).*(Kasse)(\\d*).*",
      "(?i)a(Strasse|ab)c",
      "foo|(Bar)Baz",
      "(x)[abc]yz|q(\\w)",
      "(?i)(vErIfY).*",
      "\xc3\xa9+(x)",
      "(a)?b",
      "(a)\\1x",
  };
  // Exactly `kScreenedBytes` long, so a text that appends or prepends more goes past that length.
  // The variant built from `substr(1)` is one byte shorter before its six-byte tail, hence five
  // bytes over.
  const std::string long_(RegexCaptures::kScreenedBytes, 'z');
  // Some literals are cut after a hex escape because C++ would otherwise take a following letter
  // such as a or c as a further hex digit.
  const std::string texts[] = {
      "",
      "/pay-12-abc123",
      "/PAY-12-ABC123",
      "/pay-12",
      "/pa y-12",
      "pay-bank",
      "Pay-",
      "xLogin42y",
      "xlogin42",
      "kasse1",
      "\xe2\x84\xaa"
      "asse7",
      "\xc5\xbf",
      "aStrassec",
      "a\xc3\x9f"
      "c",
      "aABc",
      "foo",
      "BarBaz",
      "barbaz",
      "xayz",
      "qz",
      "q\xff"
      "z",
      "verify",
      "\xc3\xa9\xc3\xa9x",
      "\xc3\x89x",
      "b",
      "aax",
      "\xff/pay-1-ab12",
      long_ + "/pay-1-ab12",
      long_.substr(1) + "Login1",
      "/pay-1-ab12" + long_,
  };
  const std::shared_ptr<phishing::ISessionResources> resources =
      std::make_shared<phishing::SessionResources>();
  for (const std::string& pattern : patterns) {
    for (const bool list : {false, true}) {
      for (size_t t = 0; t < std::size(texts); ++t) {
        // A list holds the text and the next two.
        Texts operand{texts[t]};
        if (list) {
          // The index wraps around, so the last text is joined by the first two of the table.
          operand.push_back(texts[(t + 1) % std::size(texts)]);
          operand.push_back(texts[(t + 2) % std::size(texts)]);
        }
        // Both objects compile the pattern the same way; only this one also receives the pattern
        // text. Each has its own operand node, so neither can disturb what the other reads.
        const RegexCaptures screened(Counting(operand, list, calls_),
                                     utils::regex::pcre2::CompileRulePattern(pattern, true),
                                     pattern);
        const RegexCaptures searched(Counting(operand, list, calls_),
                                     utils::regex::pcre2::CompileRulePattern(pattern, true));
        EXPECT_EQ(screened(nullptr, page_, resources.get()),
                  searched(nullptr, page_, resources.get()))
            << pattern << " over " << texts[t] << (list ? " and the next two" : "");
      }
    }
  }
}

}  // namespace
}  // namespace logical_ast
