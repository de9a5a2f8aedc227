/*
 * Turns JSON texts into rule trees and back. A text goes through the JSON parser into ReadNode,
 * which picks a node class by the "type" inside "self" and reads the children from "subnodes";
 * WriteNode takes the tree back to JSON. Tables of small texts pin the kind numbers, the exact
 * error texts and the treatment of missing or odd members, and a larger tree is read, written and
 * read again to show that its classes and fields survive.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/compiler/json_input.h"
#include "engine/compiler/json_writer.h"
#include "engine/compiler/node_json.h"

namespace phishing {
namespace compiler {
namespace {

// The parsed document is a temporary that ends with this statement, so the tests can use the tree
// only because it does not depend on that document.
std::unique_ptr<Node> Read(const std::string& json) { return ReadNode(ParseJsonText(json)); }

// Faults of the parser and of ReadNode both end up here as text; an empty result means that the
// node was read.
std::string ReadError(const std::string& json) {
  try {
    Read(json);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// JsonCpp keeps object members sorted by name, so equal trees give equal text whatever the order
// of members in their source.
std::string Written(const Node& node) {
  Json::Value out;
  WriteNode(node, out);
  return ostrel::mardel::statistics::WriteJson(out, false);
}

// These are the bare members of a "self" object without its braces, so that a test can append
// further members such as "list".
const char kCustom[] =
    R"("type":"FeatureCustom","nameFeature":"f","checks":["regex"],"nameParameters":"p","inputItemNames":["Url"])";

TEST(RuleNode, EveryClassHasItsKind) {
  struct Case {
    std::string self;
    uint32_t kind;
  };
  // The low two bits of the kind tell operators from the rest: 33 & 3 is 1 for OperatorICaseStrin,
  // which must be an IOperator, while 14 & 3 is 2 for PLBuiltin, which must not be.
  const Case cases[] = {
      {R"("type":"OperatorAnd")", 1},
      {R"("type":"FeatureBuiltin","name":"matchTrustedDomain")", 2},
      {R"("type":"OperatorOr")", 5},
      {kCustom, 6},
      {R"("type":"OperatorNot")", 9},
      {R"("type":"PLRValue","input":"x")", 10},
      {R"("type":"OperatorPlExpression","name":"e")", 13},
      {R"("type":"PLBuiltin","input":"y")", 14},
      {R"("type":"OperatorStreq")", 17},
      {R"("type":"OperatorStrin")", 21},
      {R"("type":"OperatorRegex","regex":"a+")", 25},
      {R"("type":"OperatorICaseStreq")", 29},
      {R"("type":"OperatorICaseStrin")", 33},
  };
  for (const Case& c : cases) {
    // The extra member shows that an unknown name in "self" is ignored.
    std::unique_ptr<Node> node = Read("{\"self\":{" + c.self + ",\"unused\":1}}");
    EXPECT_EQ(c.kind, node->kind) << c.self;
    EXPECT_EQ(c.kind & 3, dynamic_cast<IOperator*>(node.get()) != nullptr ? 1u : 2u) << c.self;
    EXPECT_TRUE(node->subnodes.empty());
    EXPECT_EQ(ParseJsonText("{" + c.self + "}")["type"], node->GetSelf()["type"]);
  }
}

TEST(RuleNode, FaultyNodes) {
  struct Case {
    std::string json;
    std::string error;
  };
  // Texts are compared exactly, including the two wordings for a missing member. Type names must
  // match in case and length, hence the row with a trailing space. FeatureCustom first checks that
  // its members are present and then looks into the lists, so a number passes for "checks" as long
  // as a later member is missing. Empty "checks" are reported before empty "inputItemNames", and a
  // string in place of the list counts as empty.
  const Case cases[] = {
      {R"({})", "Node has not 'self' field"},
      {R"({"subnodes":[]})", "Node has not 'self' field"},
      {R"({"self":{}})", "Member 'type' is not exists"},
      {R"({"self":null})", "Member 'type' is not exists"},
      {R"({"self":{"type":"operatorNot"}})", "Incorrect type: operatorNot"},
      {R"({"self":{"type":"OperatorNot "}})", "Incorrect type: OperatorNot "},
      {R"({"self":{"type":""}})", "Incorrect type: "},
      {R"({"self":{"type":"FeatureBuiltin"}})", "Member 'name' is not exists"},
      {R"({"self":{"type":"PLRValue"}})", "Member 'input' doesn't exist"},
      {R"({"self":{"type":"PLBuiltin","name":"x"}})", "Member 'input' doesn't exist"},
      {R"({"self":{"type":"OperatorRegex"}})", "Member 'regex' doesn't exist"},
      {R"({"self":{"type":"OperatorPlExpression"}})", "Member 'name' doesn't exist"},
      // The custom feature's required members, checked in their order.
      {R"({"self":{"type":"FeatureCustom","checks":1,"nameParameters":1,"inputItemNames":1}})",
       "Member 'nameFeature' is not exists"},
      {R"({"self":{"type":"FeatureCustom","nameFeature":1,"nameParameters":1,"inputItemNames":1}})",
       "Member 'checks' is not exists"},
      {R"({"self":{"type":"FeatureCustom","nameFeature":1,"checks":1,"inputItemNames":1}})",
       "Member 'nameParameters' is not exists"},
      {R"({"self":{"type":"FeatureCustom","nameFeature":1,"checks":1,"nameParameters":1}})",
       "Member 'inputItemNames' is not exists"},
      {R"({"self":{"type":"FeatureCustom","nameFeature":1,"checks":[],"nameParameters":1,"inputItemNames":[]}})",
       "Checks list is empty"},
      {R"({"self":{"type":"FeatureCustom","nameFeature":1,"checks":"equal","nameParameters":1,"inputItemNames":[1]}})",
       "Checks list is empty"},
      {R"({"self":{"type":"FeatureCustom","nameFeature":1,"checks":["equal"],"nameParameters":1,"inputItemNames":{}}})",
       "Input items list is empty"},
      {R"({"self":{"type":"FeatureCustom","nameFeature":1,"checks":["equal","Regex"],"nameParameters":1,"inputItemNames":[1]}})",
       "Unknown Data Check attribute Regex"},
      // A faulty child fails the whole tree.
      {R"({"self":{"type":"OperatorNot"},"subnodes":[{"self":{"type":"OperatorAnd"},"subnodes":[{"self":{}}]}]})",
       "Member 'type' is not exists"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error, ReadError(c.json)) << c.json;
}

TEST(RuleNode, ValuesOfTheWrongTypeRaiseTheLibrarysError) {
  // A number as an element of "subnodes" fails here, whereas a "subnodes" that is itself a number
  // is read as no children in the next test.
  const char* cases[] = {
      R"([])",
      R"({"self":[1]})",
      R"({"self":{"type":["OperatorNot"]}})",
      R"({"self":{"type":"FeatureBuiltin","name":{}}})",
      R"({"self":{"type":"OperatorNot"},"subnodes":[7]})",
  };
  for (const char* json : cases) EXPECT_NE("", ReadError(json)) << json;
}

TEST(RuleNode, Subnodes) {
  const std::string child = R"({"self":{"type":"PLRValue","input":"a"}})";
  struct Case {
    std::string subnodes;  // the "subnodes" member, or nothing
    size_t count;
  };
  // Null and a plain number have nothing to iterate over and give no children; an object gives one
  // child for each member value.
  const Case cases[] = {
      {"", 0},
      {R"(,"subnodes":null)", 0},
      {R"(,"subnodes":5)", 0},
      {R"(,"subnodes":[)" + child + "]", 1},
      {R"(,"subnodes":[)" + child + "," + child + "," + child + "]", 3},
      {R"(,"subnodes":{"z":)" + child + R"(,"y":{"self":{"type":"PLRValue","input":"b"}}})", 2},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Node> node = Read(R"({"self":{"type":"OperatorNot"})" + c.subnodes + "}");
    EXPECT_EQ(9u, node->kind);
    ASSERT_EQ(c.count, node->subnodes.size()) << c.subnodes;
    for (const auto& sub : node->subnodes) EXPECT_EQ(10u, sub->kind);
  }
  // Object members are visited in name order: "y" before "z".
  std::unique_ptr<Node> node = Read(R"({"self":{"type":"OperatorAnd"},"subnodes":{"z":)" + child +
                                    R"(,"y":{"self":{"type":"PLRValue","input":"b"}}}})");
  EXPECT_EQ("b", static_cast<PLRValue&>(*node->subnodes[0]).input);
}

TEST(RuleNode, TreeDepthIsBoundedByTheParser) {
  auto chain = [](size_t depth) {
    // Each step wraps the tree in one object and one array. With two levels for the innermost
    // node, 450 steps nest 2 * 450 + 2 = 902 levels and 600 steps nest 1202, so the nesting limit
    // has to lie between them.
    std::string tree = R"({"self":{"type":"PLBuiltin","input":"x"}})";
    for (size_t i = 0; i < depth; ++i)
      tree = R"({"self":{"type":"OperatorNot"},"subnodes":[)" + tree + "]}";
    return tree;
  };
  std::unique_ptr<Node> node = Read(chain(450));
  size_t depth = 0;
  // Follows the first child down to the leaf and counts the 450 links, not the 451 nodes.
  for (const Node* n = node.get(); !n->subnodes.empty(); n = n->subnodes[0].get()) ++depth;
  EXPECT_EQ(450u, depth);
  EXPECT_NE("", ReadError(chain(600)));
}

TEST(RuleNode, OptionalMembers) {
  std::unique_ptr<Node> custom = Read(std::string("{\"self\":{") + kCustom + R"(,"list":false}})");
  const auto& feature = static_cast<FeatureCustom&>(*custom);
  // Presence decides, not the value: "list":false still sets the field, and leaving the member out
  // gives 0.
  EXPECT_EQ(1u, feature.list);
  EXPECT_EQ("", feature.calculationId);
  EXPECT_EQ("", feature.inputItemRegex);
  EXPECT_EQ(0u,
            static_cast<FeatureCustom&>(*Read(std::string("{\"self\":{") + kCustom + "}}")).list);

  std::unique_ptr<Node> expression = Read(R"({"self":{"type":"OperatorPlExpression","name":"n"}})");
  EXPECT_EQ("", static_cast<OperatorPlExpression&>(*expression).calculationId);
  // An empty calculationId is left out of the text, while a node without children still gets a
  // "subnodes" member set to null.
  EXPECT_EQ(R"({"self":{"name":"n","type":"OperatorPlExpression"},"subnodes":null})",
            Written(*expression));
}

TEST(RuleNode, WrittenTreesReadBackTheSame) {
  const std::string tree =
      std::string(R"({"self":{"type":"OperatorOr"},"subnodes":[)") +
      R"({"self":{"type":"OperatorRegex","regex":"^a.*"},"subnodes":[)" +
      R"({"self":{"type":"FeatureCustom","nameFeature":"title","checks":["regex","equal","count"],)" +
      R"("nameParameters":"np","inputItemNames":["Html","Url"],"calculationId":"c1",)" +
      R"("inputItemRegex":"r+","list":0}}]},)" +
      R"({"self":{"type":"OperatorPlExpression","name":"e","calculationId":"c2"},"subnodes":[)" +
      R"({"self":{"type":"OperatorICaseStrin"},"subnodes":[{"self":{"type":"PLBuiltin","input":"i"}},)" +
      R"({"self":{"type":"FeatureBuiltin","name":"matchNodeTemplate"}}]}]}]})";
  std::unique_ptr<Node> first = Read(tree);
  const std::string written = Written(*first);
  std::unique_ptr<Node> second = Read(written);
  // The two written texts are compared, not the source, because writing normalises: "regex"
  // becomes "regex-default" and "list":0 becomes true. The reader therefore has to accept
  // "regex-default" as well.
  EXPECT_EQ(written, Written(*second));

  // Classes, kinds and fields survive the round trip.
  ASSERT_EQ(2u, second->subnodes.size());
  // A cast to a reference throws std::bad_cast if the class differs, which fails the test.
  const auto& regex = dynamic_cast<OperatorRegex&>(*second->subnodes[0]);
  EXPECT_EQ("^a.*", regex.regex);
  const auto& custom = dynamic_cast<FeatureCustom&>(*regex.subnodes[0]);
  EXPECT_EQ("title", custom.nameFeature);
  EXPECT_EQ((std::vector<DataCheckType>{DataCheckType::Regex, DataCheckType::Equal,
                                        DataCheckType::Count}),
            custom.checks);
  EXPECT_EQ("np", custom.nameParameters);
  EXPECT_EQ((std::vector<std::string>{"Html", "Url"}), custom.inputItemNames);
  EXPECT_EQ("c1", custom.calculationId);
  EXPECT_EQ("r+", custom.inputItemRegex);
  EXPECT_EQ(1u, custom.list);
  const auto& expression = dynamic_cast<OperatorPlExpression&>(*second->subnodes[1]);
  EXPECT_EQ("e", expression.name);
  EXPECT_EQ("c2", expression.calculationId);
  const Node& icase = *expression.subnodes[0];
  EXPECT_EQ(33u, icase.kind);
  EXPECT_EQ("i", dynamic_cast<PLBuiltin&>(*icase.subnodes[0]).input);
  EXPECT_EQ("matchNodeTemplate", dynamic_cast<FeatureBuiltin&>(*icase.subnodes[1]).name);

  // A check read as "regex" is written with its canonical name.
  EXPECT_NE(std::string::npos, written.find(R"("checks":["regex-default","equal","count"])"));
  EXPECT_NE(std::string::npos, written.find(R"("list":true)"));
}

}  // namespace
}  // namespace compiler
}  // namespace phishing
