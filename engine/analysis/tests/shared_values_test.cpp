// The values that converted rules share within an evaluation context (IStringValue::sharedAs):
// every rule evaluated with shared values gives what it gives with each value made anew.
#include <gtest/gtest.h>
#include <json/writer.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/analysis/convert.h"
#include "engine/compiler/json_input.h"
#include "engine/compiler/node_json.h"
#include "engine/data_providers/data_provider_map.h"
#include "engine/data_providers/session_resources.h"
#include "engine/logical_ast/computer.h"
#include "engine/logical_ast/operators.h"
#include "testing/web_analysis/error_of.h"
#include "testing/web_analysis/extractor_builder.h"
#include "web_analysis/content_type.h"

namespace phishing {
namespace analysis {
namespace {

using logical_ast::PagePtr;
using web_analysis::ContentType;
using web_analysis::WebDataItem;
using Texts = std::vector<std::string>;

std::string Quoted(const std::string& text) { return Json::valueToQuotedString(text.c_str()); }
std::string N(const std::string& type, const std::string& members, const Texts& subnodes) {
  std::string text = R"({"self":{"type":")" + type + "\"";
  if (!members.empty()) text += "," + members;
  text += R"(},"subnodes":[)";
  for (size_t i = 0; i < subnodes.size(); ++i) text += (i ? "," : "") + subnodes[i];
  return text + "]}";
}
std::string Entity(const std::string& input) {
  return N("PLRValue", "\"input\":" + Quoted(input), {});
}
std::string Regex(const std::string& pattern, const std::string& operand) {
  return N("OperatorRegex", "\"regex\":" + Quoted(pattern), {operand});
}

// The rule's values made anew on every evaluation: no node shares its value.
void Unshare(logical_ast::Node& node) {
  if (auto* text = const_cast<logical_ast::IStringValue*>(node.AsText())) text->sharedAs.reset();
  if (auto* list = const_cast<logical_ast::IVectorStringValue*>(node.AsTexts())) {
    list->sharedAs.reset();
  }
  if (auto* unary = dynamic_cast<logical_ast::IOperatorUnary*>(&node)) Unshare(*unary->operand);
  if (auto* binary = dynamic_cast<logical_ast::IOperatorBinary*>(&node)) {
    Unshare(*binary->left);
    Unshare(*binary->right);
  }
}

class SharedValuesTest : public ::testing::Test {
 protected:
  std::unique_ptr<logical_ast::Node> Rule(const std::string& json) {
    return Convert(compiler::ReadNode(compiler::ParseJsonText(json)), providers, nullptr);
  }

  using Rules = std::vector<std::unique_ptr<logical_ast::Node>>;
  using Pick = std::function<size_t(size_t)>;  // a random number below its argument

  // `count` random rules twice, with shared values and with values made anew: relations of two
  // of `values`, one in `pairOdds` joined to a second by AND or OR, one in `notOdds` negated.
  std::pair<Rules, Rules> RandomRules(int count, const Pick& pick, const Texts& values,
                                      size_t pairOdds, size_t notOdds) {
    const Texts kRelations = {"OperatorStreq", "OperatorStrin", "OperatorICaseStreq",
                              "OperatorICaseStrin"};
    auto relation = [&] {
      return N(kRelations[pick(4)], "", {values[pick(values.size())], values[pick(values.size())]});
    };
    Rules shared;
    Rules unshared;
    for (int i = 0; i < count; ++i) {
      std::string json = relation();
      if (pick(pairOdds) == 0)
        json = N(pick(2) ? "OperatorAnd" : "OperatorOr", "", {json, relation()});
      if (pick(notOdds) == 0) json = N("OperatorNot", "", {json});
      shared.push_back(Rule(json));
      unshared.push_back(Rule(json));
      Unshare(*unshared.back());
    }
    return {std::move(shared), std::move(unshared)};
  }

  // The answer of each rule in its order, or its error.
  static std::string Outcomes(logical_ast::Computer& context, const Rules& rules,
                              const PagePtr& page) {
    std::string outcomes;
    for (const auto& rule : rules) {
      bool result = false;
      const std::string error = web_testing::ErrorOf(
          [&] { result = context.EvaluateRule(*rule->AsBool(), page, nullptr); });
      outcomes += (result ? "1" : "0") + std::string(error == "no error" ? "" : ":" + error) + " ";
    }
    return outcomes;
  }

  std::shared_ptr<IDataProviders> providers =
      std::make_shared<DataProvidersImpl>(std::make_shared<DataProviderMap>());
};

// Random rules over the URL parts, the titles and captures of them, on random pages (some
// without titles, some script pages, some with an empty title that the relations refuse),
// each page made afresh so that a new page may take the place of the one before.
TEST_F(SharedValuesTest, RulesAnswerAsWithValuesMadeAnew) {
  std::mt19937 random(69);
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  const Texts kWords = {"", "pay", "Pay", "bank", "pay-bank", "a"};
  const Texts kValues = {Entity("URL"),
                         Entity("URL.HOST"),
                         Entity("URL.PATH"),
                         Entity("URL.QUERY"),
                         Entity("HTML"),
                         Entity("HTML.HEAD.TITLES"),
                         Regex("^([a-z]+)-", Entity("URL.HOST")),
                         Regex("-([a-z]+)", Entity("URL.HOST")),
                         Regex("(?i)(pay|bank)", Entity("HTML.HEAD.TITLES")),
                         Regex("([a-z]+)", Entity("URL.PATH"))};
  const auto [shared, unshared] = RandomRules(60, pick, kValues, 3, 4);
  logical_ast::Computer withShared(std::make_shared<SessionResources>());
  logical_ast::Computer withoutShared(std::make_shared<SessionResources>());
  for (int p = 0; p < 200; ++p) {
    Texts titles;
    for (size_t count = pick(3); count > 0; --count) titles.push_back(kWords[pick(kWords.size())]);
    web_testing::ExtractorBuilder builder;
    builder
        .Url("https://" + kWords[1 + pick(5)] + "-" + kWords[1 + pick(5)] + ".test/" +
             kWords[pick(6)] + "?q=" + kWords[pick(6)])
        .Item(WebDataItem::ContentType, pick(5) == 0 ? ContentType::JavaScript : ContentType::HTML)
        .Item(WebDataItem::HtmlText, "<title>" + kWords[pick(6)] + "</title>");
    if (pick(4) != 0) builder.Item(WebDataItem::HeaderTitles, titles);
    const PagePtr page = builder.Build();
    const std::string expected = Outcomes(withoutShared, unshared, page);
    EXPECT_EQ(Outcomes(withShared, shared, page), expected) << "page " << p;
    if (pick(4) == 0) {
      EXPECT_EQ(Outcomes(withShared, shared, page), expected) << "again " << p;
    }
  }
}

// Few values and every relation, so that many rules repeat a relation over the same two values
// (whose answer the context keeps for the page) or relate them otherwise; some pages are
// checked twice, some values fail (an empty title).
TEST_F(SharedValuesTest, RepeatedRelationsAnswerAsWithValuesMadeAnew) {
  std::mt19937 random(6969);
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  const Texts kWords = {"", "pay", "Pay", "bank", "pay-bank"};
  const Texts kValues = {Entity("URL.HOST"), Entity("HTML.HEAD.TITLES"),
                         Regex("^([a-z]+)-", Entity("URL.HOST")),
                         Regex("(?i)(pay|bank)", Entity("HTML.HEAD.TITLES"))};
  const auto [shared, unshared] = RandomRules(120, pick, kValues, 2, 3);
  logical_ast::Computer withShared(std::make_shared<SessionResources>());
  logical_ast::Computer withoutShared(std::make_shared<SessionResources>());
  for (int p = 0; p < 150; ++p) {
    Texts titles;
    for (size_t count = pick(3); count > 0; --count) titles.push_back(kWords[pick(kWords.size())]);
    const std::string url = "https://" + kWords[1 + pick(4)] + "-" + kWords[1 + pick(4)] + ".test/";
    const bool withTitles = pick(5) != 0;
    auto build = [&] {
      web_testing::ExtractorBuilder builder;
      builder.Url(url)
          .Item(WebDataItem::ContentType, ContentType::HTML)
          .Item(WebDataItem::HtmlText, "<title>x</title>");
      if (withTitles) builder.Item(WebDataItem::HeaderTitles, titles);
      return builder.Build();
    };
    // A page of each side: a page answers a second read of a value it lacks otherwise.
    const PagePtr page = build();
    const PagePtr same = build();
    EXPECT_EQ(Outcomes(withShared, shared, page), Outcomes(withoutShared, unshared, same))
        << "page " << p;
    if (pick(3) == 0) {
      EXPECT_EQ(Outcomes(withShared, shared, page), Outcomes(withoutShared, unshared, same))
          << "again " << p;
    }
  }
}

}  // namespace
}  // namespace analysis
}  // namespace phishing
