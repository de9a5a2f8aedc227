/*
 * Converts rule trees written as JSON into nodes that can be evaluated, and checks the resulting
 * types, errors and behaviour on test pages. Small helpers build the JSON text, Read parses it
 * into compiler nodes, and ConvertJson hands these to Convert with the fixture's providers and
 * tracer. Evaluate runs a boolean tree in the fixture's context, where records add up from call to
 * call, while ValueOf reads a string tree with session resources of its own. Tests that compare
 * exact record lists over several cases therefore make a fresh Computer for each case.
 */
#include "engine/analysis/convert.h"

#include <gtest/gtest.h>
#include <json/writer.h>

#include <list>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/compiler/json_input.h"
#include "engine/compiler/node_json.h"
#include "engine/data_providers/data_provider_map.h"
#include "engine/data_providers/session_resources.h"
#include "engine/data_providers/strings.h"
#include "engine/logical_ast/builtin_favicon.h"
#include "engine/logical_ast/computer.h"
#include "engine/logical_ast/feature_builtin.h"
#include "engine/logical_ast/feature_custom.h"
#include "engine/logical_ast/operators.h"
#include "engine/logical_ast/pl_expression.h"
#include "engine/logical_ast/string_operators.h"
#include "testing/web_analysis/error_of.h"
#include "testing/web_analysis/extractor_builder.h"
#include "testing/web_analysis/recording_tracer.h"
#include "web_analysis/content_type.h"

namespace phishing {
namespace analysis {
namespace {

using logical_ast::PagePtr;
using web_analysis::ContentType;
using web_analysis::WebDataItem;
using web_testing::ErrorOf;
using Texts = std::vector<std::string>;
using CompiledPtr = std::unique_ptr<compiler::Node>;

// The JSON form of a node: its type, its other "self" members (JSON text) and its subnodes.
std::string N(const std::string& type, const std::string& members = "",
              const Texts& subnodes = {}) {
  // `members` is pasted as it stands, so it must be valid JSON members without a leading comma. An
  // empty subnode list leaves the key out: N("OperatorOr") gives {"self":{"type":"OperatorOr"}}.
  std::string text = R"({"self":{"type":")" + type + "\"";
  if (!members.empty()) text += "," + members;
  text += "}";
  if (!subnodes.empty()) {
    text += R"(,"subnodes":[)";
    for (size_t i = 0; i < subnodes.size(); ++i) text += (i ? "," : "") + subnodes[i];
    text += "]";
  }
  return text + "}";
}

// Escapes quotes and backslashes, so a pattern such as \w+ survives the JSON parser unchanged. The
// text ends at its first NUL, because it is passed as a C string.
std::string Quoted(const std::string& text) { return Json::valueToQuotedString(text.c_str()); }
std::string Entity(const std::string& input) { return N("PLRValue", "\"input\":" + Quoted(input)); }
std::string Builtin(const std::string& name) {
  return N("FeatureBuiltin", "\"name\":" + Quoted(name));
}
std::string And(const std::string& a, const std::string& b) { return N("OperatorAnd", "", {a, b}); }
std::string Or(const std::string& a, const std::string& b) { return N("OperatorOr", "", {a, b}); }
std::string Not(const std::string& a) { return N("OperatorNot", "", {a}); }
// The identifier is written even when it is empty, which lets tests tell an empty one from a
// filled one.
std::string Expression(const std::string& name, const std::string& id, const std::string& a) {
  return N("OperatorPlExpression", "\"name\":" + Quoted(name) + ",\"calculationId\":" + Quoted(id),
           {a});
}
std::string RegexOver(const std::string& pattern, const std::string& a) {
  return N("OperatorRegex", "\"regex\":" + Quoted(pattern), {a});
}
// A custom feature "brand" over provider "brands" (check "equal") and the page titles.
std::string Custom(const std::string& extra = "") {
  // `extra` follows the last member directly, so it must be empty or begin with a comma, as in
  // ,"list":false.
  return N("FeatureCustom", R"("nameFeature":"brand","checks":["equal"],)"
                            R"("nameParameters":"brands","inputItemNames":["header_titles"])" +
                                extra);
}

CompiledPtr Read(const std::string& json) {
  return compiler::ReadNode(compiler::ParseJsonText(json));
}

// A node of any kind number, as only code can make it.
class OddNode : public compiler::Node {
 public:
  explicit OddNode(uint32_t kind) : Node(kind) {}
  // A null JSON value is enough, because the tests look only at the kind number.
  Json::Value GetSelf() const override { return Json::Value(); }
};

// Every node below `node` that the operators own, in pre-order.
void Walk(const logical_ast::Node& node, std::vector<const logical_ast::Node*>& out) {
  // Adding the node before its operands are visited gives pre-order. The pointers are borrowed and
  // hold only while the root lives.
  out.push_back(&node);
  // A node that is neither unary nor binary ends the recursion and counts as a leaf.
  if (const auto* unary = dynamic_cast<const logical_ast::IOperatorUnary*>(&node)) {
    Walk(*unary->operand, out);
  } else if (const auto* binary = dynamic_cast<const logical_ast::IOperatorBinary*>(&node)) {
    Walk(*binary->left, out);
    Walk(*binary->right, out);
  }
}

// Takes the dynamic type of each node. The type indexes do not point into the tree, so a caller
// may pass a temporary one.
std::vector<std::type_index> Types(const logical_ast::Node& node) {
  std::vector<const logical_ast::Node*> nodes;
  Walk(node, nodes);
  std::vector<std::type_index> types;
  for (const auto* each : nodes) types.emplace_back(typeid(*each));
  return types;
}

// The calculation identifiers of the PL expressions of a tree, in pre-order.
Texts Identifiers(const logical_ast::Node& root) {
  std::vector<const logical_ast::Node*> nodes;
  Walk(root, nodes);
  Texts ids;
  for (const auto* node : nodes) {
    const auto* expression = dynamic_cast<const logical_ast::OperatorPlExpression*>(node);
    // Expressions without an identifier are skipped, so an empty result means that none in the
    // tree has one. The strings are copied and outlive the tree.
    if (expression != nullptr && expression->calculationId)
      ids.push_back(*expression->calculationId);
  }
  return ids;
}

class ConvertTest : public ::testing::Test {
 protected:
  // Fills the provider that Custom refers to, under the name "brands" and the check "equal". Its
  // two values are also the default titles of Page, so a default page matches twice.
  ConvertTest() {
    auto brands = EmplaceDataProvider<data_providers::Strings>(*map, {"brands", "equal"});
    for (const char* value : {"first title", "second"}) {
      IDataProvider::Item item;
      item.value = value;
      brands->Add(item);
    }
  }

  // The compiled tree is a temporary destroyed on return, so the converted tree has to work
  // without it.
  std::unique_ptr<logical_ast::Node> ConvertJson(const std::string& json, bool deoptimize = false) {
    return Convert(Read(json), providers, deoptimize, std::shared_ptr<ml::ITracer2>(tracer));
  }

  // Evaluates a converted boolean tree as one rule of `context`.
  bool Evaluate(const logical_ast::Node& root, PagePtr page,
                const MatchResults* matches = nullptr) {
    // The cast to a reference throws std::bad_cast if the root is not a boolean node.
    return context.EvaluateRule(dynamic_cast<const logical_ast::BoolNode&>(root), std::move(page),
                                matches);
  }

  // No value and an empty list are different answers: std::nullopt means that the page lacks the
  // input, while an empty list means that nothing matched.
  static std::optional<Texts> ValueOf(const logical_ast::Node& node, PagePtr page) {
    SessionResources resources;
    return dynamic_cast<const logical_ast::IVectorStringValue&>(node).GetValue(std::move(page),
                                                                               &resources);
  }

  // With the default arguments both titles equal a stored brand. The content type matters as well:
  // with JavaScript, the titles and the HTML text have no value even though they are set here.
  static PagePtr Page(const std::string& url, ContentType type = ContentType::HTML,
                      const Texts& titles = {"first title", "second"},
                      const std::string& html = "<p>body</p>") {
    web_testing::ExtractorBuilder builder;
    builder.Url(url)
        .Item(WebDataItem::ContentType, type)
        .Item(WebDataItem::HeaderTitles, titles)
        .Item(WebDataItem::HtmlText, html);
    return builder.Build();
  }

  // Members are initialised in declaration order, so `map` must stay above `providers`, whose
  // initialiser reads it. The constructor body adds the brands later, through the shared map.
  std::shared_ptr<DataProviderMap> map = std::make_shared<DataProviderMap>();
  std::shared_ptr<IDataProviders> providers = std::make_shared<DataProvidersImpl>(map);
  std::shared_ptr<web_testing::RecordingTracer> tracer =
      std::make_shared<web_testing::RecordingTracer>();
  logical_ast::Computer context{std::make_shared<SessionResources>()};
};

TEST_F(ConvertTest, RefusesFaultyTreesWithTheirErrors) {
  const std::string b = Builtin("matchTrustedDomain");
  const std::string url = Entity("URL");
  // Binary operators need exactly two subnodes and unary ones exactly one; the error gives the
  // count found. Names are matched exactly, so lower case or a trailing space makes an entity
  // unknown. Custom features have their own input names: "url" is accepted there and "URL" is not.
  const struct {
    std::string json;
    std::string error;
  } cases[] = {
      {N("OperatorAnd", "", {b}), "Incorrect subnodes count: 1"},
      {N("OperatorAnd", "", {b, b, b}), "Incorrect subnodes count: 3"},
      {N("OperatorOr"), "Incorrect subnodes count: 0"},
      {N("OperatorStreq"), "Incorrect subnodes count: 0"},
      {N("OperatorICaseStrin", "", {url}), "Incorrect subnodes count: 1"},
      {N("OperatorNot", "", {b, b}), "Incorrect subnodes count: 2"},
      {N("OperatorPlExpression", R"("name":"e")"), "Incorrect subnodes count: 0"},
      {N("OperatorRegex", R"("regex":"a")", {url, url}), "Incorrect subnodes count: 2"},
      // Subnode 1 is converted first.
      {And(Entity("bad0"), Entity("bad1")), "PLRValue: unknown entity: bad1"},
      {Not(And(b, N("OperatorNot"))), "Incorrect subnodes count: 0"},
      {Entity("url.path"), "PLRValue: unknown entity: url.path"},
      {Entity(""), "PLRValue: unknown entity: "},
      {N("PLBuiltin", R"("input":"BUILTIN.FAVICON ")"),
       "PLBuiltin: unknown entity: BUILTIN.FAVICON "},
      {N("PLBuiltin", R"("input":"builtin.favicon")"),
       "PLBuiltin: unknown entity: builtin.favicon"},
      {N("FeatureCustom", R"("nameFeature":"f","checks":["equal"],"nameParameters":"p",)"
                          R"("inputItemNames":["URL"])"),
       "Input item name is not supported: URL"},
      {N("FeatureCustom", R"("nameFeature":"f","checks":["equal","count"],)"
                          R"("nameParameters":"p","inputItemNames":["url"])"),
       "Mixing check 'count' with other checks is not allowed"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf([&] { ConvertJson(c.json); }), c.error) << c.json;
    // Deoptimizing must not change what is refused or the wording of the error.
    EXPECT_EQ(ErrorOf([&] { ConvertJson(c.json, true); }), c.error) << c.json;
  }
  // Only the start of the message is compared: rfind with position 0 can match at index 0 alone
  // and returns 0 if it does, npos otherwise.
  EXPECT_EQ(ErrorOf([&] { ConvertJson(RegexOver("(", url)); }).rfind("Regex error: ", 0), 0u);
}

TEST_F(ConvertTest, RefusesNodesThatOnlyCodeCanMake) {
  // Convert has no node for these kind numbers, and the message carries the number: 37 gives
  // "Unsupported node type: 37".
  for (uint32_t kind : {0u, 3u, 4u, 7u, 37u}) {
    const CompiledPtr node = std::make_unique<OddNode>(kind);
    EXPECT_EQ(ErrorOf([&] { Convert(node, providers, nullptr); }),
              "Unsupported node type: " + std::to_string(kind));
  }
  CompiledPtr custom = Read(Custom());
  // Adds a check numbered 4 behind the "equal" that came from the JSON. The error names the
  // number, so a valid first check does not hide a bad later one.
  static_cast<compiler::FeatureCustom&>(*custom).checks.push_back(
      static_cast<compiler::DataCheckType>(4));
  EXPECT_EQ(ErrorOf([&] { Convert(custom, providers, nullptr); }), "Incorrect data check type: 4");

  CompiledPtr missing;
  EXPECT_EQ(ErrorOf([&] { Convert(missing, providers, nullptr); }), "Rule node is empty");
  CompiledPtr withHole = Read(Not(Builtin("a")));
  // Empties the pointer but keeps the element. The subnode count is still 1, so the count check
  // passes and conversion reaches the null child, which gives the same error as a null root.
  withHole->subnodes[0].reset();
  EXPECT_EQ(ErrorOf([&] { Convert(withHole, providers, nullptr); }), "Rule node is empty");
}

TEST_F(ConvertTest, EveryKindBecomesItsNode) {
  const std::string b = Builtin("matchTrustedDomain");
  const std::string url = Entity("URL");
  using std::type_index;
  // The two type columns differ only for AND and OR, the operators that have a deoptimized form. A
  // regex node becomes the same class as the list entities below, since its captures are a list of
  // strings.
  const struct {
    std::string json;
    type_index optimized;
    type_index deoptimized;
  } cases[] = {
      {And(b, b), typeid(logical_ast::OperatorAnd), typeid(logical_ast::deoptimized::OperatorAnd)},
      {Or(b, b), typeid(logical_ast::OperatorOr), typeid(logical_ast::deoptimized::OperatorOr)},
      {Not(b), typeid(logical_ast::OperatorNot), typeid(logical_ast::OperatorNot)},
      {b, typeid(logical_ast::FeatureBuiltin), typeid(logical_ast::FeatureBuiltin)},
      {Custom(), typeid(logical_ast::FeatureCustom), typeid(logical_ast::FeatureCustom)},
      {Expression("e", "", b), typeid(logical_ast::OperatorPlExpression),
       typeid(logical_ast::OperatorPlExpression)},
      {N("PLBuiltin", R"("input":"BUILTIN.FAVICON")"), typeid(logical_ast::PLBuiltinFavicon2),
       typeid(logical_ast::PLBuiltinFavicon2)},
      {N("OperatorStreq", "", {url, url}), typeid(logical_ast::OperatorStreq),
       typeid(logical_ast::OperatorStreq)},
      {N("OperatorStrin", "", {url, url}), typeid(logical_ast::OperatorStrin),
       typeid(logical_ast::OperatorStrin)},
      {N("OperatorICaseStreq", "", {url, url}), typeid(logical_ast::OperatorICaseStreq),
       typeid(logical_ast::OperatorICaseStreq)},
      {N("OperatorICaseStrin", "", {url, url}), typeid(logical_ast::OperatorICaseStrin),
       typeid(logical_ast::OperatorICaseStrin)},
      {RegexOver("a", url), typeid(logical_ast::PLRVectorStringValue2),
       typeid(logical_ast::PLRVectorStringValue2)},
  };
  for (const auto& c : cases) {
    // typeid evaluates its operand here and yields the dynamic type, as the nodes are polymorphic;
    // the temporary tree lives until the comparison is done.
    EXPECT_EQ(type_index(typeid(*ConvertJson(c.json))), c.optimized) << c.json;
    EXPECT_EQ(type_index(typeid(*ConvertJson(c.json, true))), c.deoptimized) << c.json;
  }
  // These entities hold one string each and those of the next loop a list of strings, so they
  // become different node classes.
  for (const char* text : {"HTML", "URL", "URL.HOST", "URL.PATH", "URL.QUERY"}) {
    EXPECT_NE(dynamic_cast<logical_ast::PLRStringValue2*>(ConvertJson(Entity(text)).get()), nullptr)
        << text;
  }
  for (const char* list : {"HTML.HEAD.TITLES", "HTML.HEAD.FAVICONS.HOST", "HTML.BODY.INPUTS.ANY",
                           "HTML.BODY.INPUTS.VALUE", "HTML.BODY.INPUTS.PLACEHOLDER"}) {
    EXPECT_NE(dynamic_cast<logical_ast::PLRVectorStringValue2*>(ConvertJson(Entity(list)).get()),
              nullptr)
        << list;
  }
}

TEST_F(ConvertTest, OperandsKeepTheirPlacesAndValueNodesIgnoreSubnodes) {
  const auto root = ConvertJson(Or(Builtin("left"), Builtin("right")));
  // The different names on the two sides would reveal swapped operands. The underscore is needed
  // because `or` is an operator token in C++.
  const auto& or_ = dynamic_cast<const logical_ast::OperatorOr&>(*root);
  EXPECT_EQ(dynamic_cast<const logical_ast::FeatureBuiltin&>(*or_.left).name, "left");
  EXPECT_EQ(dynamic_cast<const logical_ast::FeatureBuiltin&>(*or_.right).name, "right");

  // A faulty subnode would fail if it were converted.
  const std::string faulty = N("OperatorAnd");
  // Taken by value, because the loop body edits the text.
  for (std::string value :
       {Builtin("b"), Entity("URL"), N("PLBuiltin", R"("input":"BUILTIN.FAVICON")"), Custom()}) {
    // Inserts before the last brace, so {"self":{...}} becomes {"self":{...},"subnodes":[...]}.
    // These nodes are written without subnodes, so the key does not appear twice.
    value.insert(value.size() - 1, R"(,"subnodes":[)" + faulty + "]");
    // Makes sure that the reader kept the subnode; if it had dropped it, the next check would
    // prove nothing.
    ASSERT_EQ(Read(value)->subnodes.size(), 1u);
    EXPECT_EQ(ErrorOf([&] { ConvertJson(value); }), "no error") << value;
  }
}

TEST_F(ConvertTest, DeoptimizingReplacesEveryAndAndOrAndDropsIdentifiers) {
  using namespace logical_ast;
  const std::string b = Builtin("b");
  // Puts an AND and an OR at several depths: directly under an expression, beneath a NOT and
  // inside a nested expression with its own identifier. A conversion that lost the deoptimize flag
  // on the way down would miss some of them.
  const std::string tree =
      Not(Expression("e", "id", Or(And(b, Not(Or(b, b))), Expression("f", "id2", And(b, b)))));
  const std::type_index leaf = typeid(FeatureBuiltin);
  const std::type_index expression = typeid(OperatorPlExpression);
  const std::type_index not_ = typeid(OperatorNot);
  // In pre-order.
  const std::vector<std::type_index> optimized = {
      not_, expression, typeid(OperatorOr), typeid(OperatorAnd), leaf, not_, typeid(OperatorOr),
      leaf, leaf,       expression,         typeid(OperatorAnd), leaf, leaf};
  // The same shape as above: both ANDs and both ORs change class, while NOT, the expressions and
  // the leaves keep theirs.
  const std::vector<std::type_index> deoptimized = {
      not_, expression, typeid(deoptimized::OperatorOr),  typeid(deoptimized::OperatorAnd),
      leaf, not_,       typeid(deoptimized::OperatorOr),  leaf,
      leaf, expression, typeid(deoptimized::OperatorAnd), leaf,
      leaf};
  EXPECT_TRUE(Types(*ConvertJson(tree)) == optimized);
  EXPECT_TRUE(Types(*ConvertJson(tree, true)) == deoptimized);

  EXPECT_EQ(Identifiers(*ConvertJson(tree)), (Texts{"id", "id2"}));
  EXPECT_EQ(Identifiers(*ConvertJson(tree, true)), Texts{});
  // An empty identifier counts as none, even without deoptimizing.
  EXPECT_EQ(Identifiers(*ConvertJson(Expression("e", "", b))), Texts{});
}

// The records the feature leaves: "name:key" for each of its names.
Texts RecordKeys(const logical_ast::Computer& context) {
  Texts keys;
  for (const auto& info : context.GetTriggeredFeatures()) {
    // A record named "brand" with the keys "brand.x" and "brand.y" gives "brand: brand.x brand.y".
    std::string line = info->GetName() + ":";
    for (const std::string& key : info->GetKeys()) line += " " + key;
    keys.push_back(line);
  }
  return keys;
}

// The item key of a found value.
std::string Key(const std::string& value) {
  // MakeItemKeys works on a range of items and appends to the output, so one value needs a list of
  // one. Expected keys are computed this way instead of being spelled out in the cases.
  std::list<IDataProvider::Item> items(1);
  items.front().value = value;
  Texts keys;
  MakeItemKeys(items.begin(), items.end(), keys);
  return keys.at(0);
}

TEST_F(ConvertTest, CustomFeatureListSettings) {
  const std::string first = Key("first title");
  const std::string second = Key("second");
  // `list` says whether the JSON has a "list" member at all. Its value is false here and 1 in
  // BuiltinAndListFeatureTree, and both give the name "brand.brands", so presence decides. Each
  // matching title leaves a record of its own, which is why two titles give two lines unless the
  // search stops early.
  const struct {
    bool list;
    bool deoptimize;
    Texts records;
  } cases[] = {
      // firstMatchOnly stops after the first title; keys on.
      {true, false, {"brand.brands: brand.brands." + first}},
      {true, true, {"brand.brands: brand.brands." + first, "brand.brands: brand.brands." + second}},
      // Keys off: the name alone.
      {false, false, {"brand: brand", "brand: brand"}},
      {false, true, {"brand: brand." + first, "brand: brand." + second}},
  };
  for (const auto& c : cases) {
    logical_ast::Computer fresh{std::make_shared<SessionResources>()};
    const auto feature = ConvertJson(Custom(c.list ? R"(,"list":false)" : ""), c.deoptimize);
    EXPECT_TRUE(fresh.EvaluateRule(dynamic_cast<const logical_ast::BoolNode&>(*feature),
                                   Page("http://a.b/"), nullptr));
    EXPECT_EQ(RecordKeys(fresh), c.records) << c.list << c.deoptimize;
  }
}

TEST_F(ConvertTest, CustomFeatureCalculationIdOnlyWhenOptimizing) {
  // The same feature stands on both sides of an AND and matches the page. With a usable identifier
  // the second one is answered from the cache, which leaves one trace line; an empty identifier or
  // deoptimizing turns sharing off.
  const struct {
    std::string id;
    bool deoptimize;
    bool shared;
  } cases[] = {
      {"c1", false, true},
      {"c1", true, false},
      {"", false, false},
      {"", true, false},
  };
  for (const auto& c : cases) {
    // The tracer belongs to the fixture and is shared by the cases, so lines of the previous case
    // have to go first.
    tracer->Clear();
    logical_ast::Computer fresh{std::make_shared<SessionResources>()};
    const std::string feature = Custom(R"(,"calculationId":)" + Quoted(c.id));
    const auto root = ConvertJson(And(feature, feature), c.deoptimize);
    EXPECT_TRUE(fresh.EvaluateRule(dynamic_cast<const logical_ast::BoolNode&>(*root),
                                   Page("http://a.b/"), nullptr));
    const Texts lines = tracer->Texts();
    EXPECT_EQ(lines, c.shared ? Texts{"cache hit feature: brand result: 1"} : Texts{})
        << c.id << c.deoptimize;
  }
}

TEST_F(ConvertTest, RegexNodeCapturesInItsOperand) {
  // The two groups give two strings in group order. \w+ stops at the "&", so the first capture is
  // "paypal" and the second is the digit after "x=".
  const auto query = ConvertJson(RegexOver(R"(q=(\w+)&x=(\d))", Entity("URL.QUERY")));
  EXPECT_EQ(ValueOf(*query, Page("http://a.b/p?q=paypal&x=1")), (Texts{"paypal", "1"}));
  // Anchored: the query must begin with the pattern.
  EXPECT_EQ(ValueOf(*query, Page("http://a.b/p?z=0&q=paypal&x=1")), Texts{});

  const auto titles =
      ConvertJson(RegexOver(R"((?i).*(pay)\s?(pal).*)", Entity("HTML.HEAD.TITLES")));
  // Captures of all titles are joined in title order. "Pay pal" gives "Pay" and "pal", with \s?
  // taking the space; "x" gives nothing; "PayPal" gives "Pay" and "Pal". The text keeps its own
  // case although the pattern ignores case.
  EXPECT_EQ(ValueOf(*titles, Page("http://a.b/", ContentType::HTML, {"Pay pal", "x", "PayPal"})),
            (Texts{"Pay", "pal", "Pay", "Pal"}));
  EXPECT_EQ(ValueOf(*titles, Page("http://a.b/", ContentType::JavaScript)), std::nullopt);

  // Conversion accepts a boolean operand here; the error comes only when the value is asked for.
  const auto builtin = ConvertJson(RegexOver("a", Builtin("matchTrustedDomain")));
  EXPECT_EQ(ErrorOf([&] { ValueOf(*builtin, Page("http://a.b/")); }), "Unsupported regex operand");

  // Copies of the getter share the operand and the pattern, which outlive the node; without
  // session resources each search makes its own.
  auto node = ConvertJson(RegexOver(R"(q=(\w+))", Entity("URL.QUERY")));
  const logical_ast::PLRVectorStringValue2::Getter copy =
      dynamic_cast<const logical_ast::PLRVectorStringValue2&>(*node).getter;
  node.reset();
  EXPECT_EQ(copy(Page("http://a.b/?q=ab"), nullptr), Texts{"ab"});
}

TEST_F(ConvertTest, BuiltinAndListFeatureTree) {
  const auto root = ConvertJson(And(
      Builtin("matchUntrustedDomain"),
      N("FeatureCustom", R"("nameFeature":"brand","checks":["equal"],"list":1,)"
                         R"("nameParameters":"brands","inputItemNames":["header_titles","url"])")));
  MatchResults matches;
  // The builtin is looked up by its name, so the map key must equal the name in the rule.
  MatchResult& untrusted = matches["matchUntrustedDomain"];
  untrusted.id = Match::matchUntrustedDomain;
  untrusted.positive = true;
  untrusted.items.emplace_back();
  untrusted.items.back().value = "evil.example";
  // Only "second" is a stored brand, so the list feature has to get past "x" to match.
  EXPECT_TRUE(Evaluate(*root, Page("http://a.b/", ContentType::HTML, {"x", "second"}), &matches));
  Texts names;
  for (const auto& info : context.GetTriggeredFeatures()) names.push_back(info->GetName());
  EXPECT_EQ(names, (Texts{"matchUntrustedDomain", "brand.brands"}));

  // A negative match makes the rule false without an error. The two records of the first
  // evaluation stay and this one adds none, although the default titles equal the brands.
  untrusted.positive = false;
  EXPECT_FALSE(Evaluate(*root, Page("http://a.b/"), &matches));
  EXPECT_EQ(context.GetTriggeredFeatures().size(), 2u);
  // A missing entry is not the same as a negative one: it throws instead of giving false.
  matches.clear();
  EXPECT_EQ(ErrorOf([&] { Evaluate(*root, Page("http://a.b/"), &matches); }),
            "Logic error: a builtin feature not found: matchUntrustedDomain");
}

TEST_F(ConvertTest, CaseFreeInclusionOfACapturedHostPart) {
  // The text captured from the host is searched for in the HTML, ignoring case: "PayPal" is found
  // in "<p>Log in to paypal</p>". A host without the word yields no capture, and with nothing to
  // look for the result is false.
  const auto root =
      ConvertJson(N("OperatorICaseStrin", "",
                    {RegexOver("(?i).*(paypal).*", Entity("URL.HOST")), Entity("HTML")}));
  const struct {
    std::string url;
    std::string html;
    bool result;
  } cases[] = {
      {"http://www.PayPal.com.evil.example/", "<p>Log in to paypal</p>", true},
      {"http://www.PayPal.com.evil.example/", "<p>Log in</p>", false},
      {"http://shop.example/paypal", "<p>paypal</p>", false},  // the path is not the host
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Evaluate(*root, Page(c.url, ContentType::HTML, {}, c.html)), c.result) << c.url;
  }
  // On a script page "HTML" has no value.
  EXPECT_FALSE(Evaluate(*root, Page(cases[0].url, ContentType::JavaScript, {}, cases[0].html)));
}

}  // namespace
}  // namespace analysis
}  // namespace phishing
