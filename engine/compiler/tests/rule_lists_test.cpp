/*
 * Checks how the two rule lists of a rule file, "rules" and "rules_v2", become rule records. Small
 * helpers wrap rule texts into a whole file, the fixture reads it through DatabaseReader, and the
 * tests look at the records, the event order, the trace lines and the first error text. Two tests
 * drive RuleCursor directly, which walks one list, skips rules above the highest supported version
 * and gives out the others one by one. The last test writes records to JSON and reads them back.
 */
#include "engine/compiler/rule_lists.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/compiler/json_input.h"
#include "engine/compiler/json_writer.h"
#include "engine/compiler/node_json.h"
#include "engine/compiler/rule_file_writer.h"
#include "engine/compiler/tests/rule_file_fixture.h"

namespace phishing {
namespace compiler {
namespace {

// The quotes are escaped because a V2 rule carries its tree as JSON text inside a JSON string.
const char kTree[] = R"({\"self\":{\"type\":\"FeatureBuiltin\",\"name\":\"matchTrustedUrl\"}})";

// Rule texts are pasted as they are, so callers join several with commas and may also pass items
// that are no rules, such as null or [1].
std::string V1File(const std::string& rules) {
  return R"({"templates":[],"rules":[)" + rules + "]}";
}
std::string V2File(const std::string& rules) {
  return R"({"templates":[],"rules_v2":[)" + rules + "]}";
}
// A V1 rule with the given members and a name and match list unless they are given.
std::string V1(const std::string& members) {
  // The added members start with a comma, so the given members must not be empty. For "v":1 the
  // result is {"v":1,"n":"r","m":["matchTrustedDomain"]}.
  std::string rule = "{" + members;
  if (members.find("\"n\"") == std::string::npos) rule += R"(,"n":"r")";
  if (members.find("\"m\"") == std::string::npos) rule += R"(,"m":["matchTrustedDomain"])";
  return rule + "}";
}
std::string V2(const std::string& members) {
  std::string rule = "{" + members;
  if (members.find("\"n\"") == std::string::npos) rule += R"(,"n":"q")";
  if (members.find("\"m\"") == std::string::npos) rule += std::string(R"(,"m":")") + kTree + "\"";
  return rule + "}";
}

TEST(RuleLists, VersionsAgainstTheHighestSupported) {
  auto tracer = std::make_shared<RecordingTracer>();
  // The limit of 5 is an upper bound only: 0 and -3 are kept, 6 and 7 are skipped. A fraction is
  // cut, so 4.9 becomes 4.
  RuleFileOutcome outcome =
      ReadRules(V1File(V1(R"("v":5,"n":"five")") + "," + V1(R"("v":6,"n":"x")") + "," +
                       V1(R"("v":0,"n":"zero")") + "," + R"({"v":7})" + "," +
                       V1(R"("v":-3,"n":"minus")") + "," + V1(R"("v":4.9,"n":"four")")),
                tracer);
  ASSERT_EQ("", outcome.error);
  std::vector<std::string> names;
  for (const RuleRecord& rule : outcome.compiler.rules) names.push_back(rule.name);
  EXPECT_EQ((std::vector<std::string>{"five", "zero", "minus", "four"}), names);
  EXPECT_EQ(4, outcome.compiler.rules[3].version);
  // The skipped rule without "n" leaves no trace.
  ASSERT_EQ(1u, tracer->lines.size());
  EXPECT_EQ(800, tracer->lines[0].first);
  EXPECT_EQ("Skipping rule x with version: 6, because the highest supported ruleset is 5",
            tracer->lines[0].second);

  // Without a tracer the skip is silent.
  EXPECT_EQ(1u,
            ReadRules(V1File(V1(R"("v":6,"n":"x")") + "," + V1(R"("v":1)"))).compiler.rules.size());
}

TEST(RuleLists, SkipTraceCutsTheNameWithoutEllipsis) {
  auto tracer = std::make_shared<RecordingTracer>();
  const std::string name(600, 'n');
  // Only the name is shortened: 511 of its 600 characters are kept, 89 are dropped, and the
  // version and the limit still follow in full.
  ReadRules(V2File(R"({"v":99,"n":")" + name + "\"}"), tracer);
  ASSERT_EQ(1u, tracer->lines.size());
  EXPECT_EQ("Skipping rule " + name.substr(0, 511) +
                " with version: 99, because the highest supported ruleset is 5",
            tracer->lines[0].second);
}

TEST(RuleLists, VersionErrors) {
  struct Case {
    std::string rules;
    std::string error;
  };
  // A missing "v" gives the same text for an object and for null. 3000000000 does not fit a 32-bit
  // int, whose maximum is 2147483647; text, an array and items that are no objects fail in the
  // JSON library too.
  const Case cases[] = {
      {V1(R"("n":"a","w":1)"), "Version is a mandatory rule parameter"},
      {R"({})", "Version is a mandatory rule parameter"},
      {"null", "Version is a mandatory rule parameter"},
      {V1(R"("v":"3")"), kAnyError},
      {V1(R"("v":[3])"), kAnyError},
      {V1(R"("v":3000000000)"), kAnyError},
      {"[1]", kAnyError},
      {R"("rule")", kAnyError},
  };
  for (const Case& c : cases) {
    for (const std::string& file : {V1File(c.rules), V2File(c.rules)}) {
      RuleFileOutcome outcome = ReadRules(file);
      ExpectError(c.error, outcome.error, file);
      EXPECT_TRUE(outcome.compiler.rules.empty() && outcome.compiler.rulesV2.empty()) << file;
    }
  }
}

TEST(RuleLists, CursorArguments) {
  Json::Value object(Json::objectValue);
  try {
    RuleCursor cursor(object, 5, nullptr);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ("Json value should be an array", e.what());
  }
  // The array needs a variable of its own: the cursor returns pointers into it, as the address
  // check below shows, so it must outlive the cursor.
  Json::Value array = ParseJsonText(R"([{"v":1}])");
  try {
    RuleCursor cursor(array, 0, nullptr);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ("Higher rule version must be greater then 0", e.what());
  }
  // The limit is inclusive, so version 1 passes a limit of 1. After the end, Next keeps returning
  // null.
  RuleCursor cursor(array, 1, nullptr);
  EXPECT_EQ(&array[0], cursor.Next());
  EXPECT_EQ(nullptr, cursor.Next());
  EXPECT_EQ(nullptr, cursor.Next());
}

TEST(RuleLists, Attributes) {
  struct Case {
    std::string members;
    bool v2;
    Color color;
    Volume volume;
    Priority priority;
    std::string error;
  };
  const Color B = Color::Black, W = Color::White;
  const Volume L = Volume::Loud, S = Volume::Silent;
  const Priority N = Priority::Normal, H = Priority::High;
  // Values are cut to eight bits before the check: 257 becomes 1 and is White, 256 becomes 0 and
  // is Normal, 255 stays and is refused. Fractions are cut, true counts as 1 and null as 0, while
  // a negative number or text fails in the JSON library. The type names in the messages are
  // mangled C++ names as GCC and Clang produce them.
  const Case cases[] = {
      {R"("v":1)", false, B, L, N, ""},
      {R"("v":1,"w":1)", false, W, L, N, ""},
      {R"("v":1,"w":true)", false, W, L, N, ""},
      {R"("v":1,"w":false,"s":1)", false, B, S, N, ""},
      {R"("v":1,"w":257)", false, W, L, N, ""},
      {R"("v":1,"w":1.7)", false, W, L, N, ""},
      {R"("v":1,"w":null)", false, B, L, N, ""},
      {R"("v":1,"w":2)", false, B, L, N, "2 is not a valid value for N8phishing5ColorE"},
      {R"("v":1,"w":-1)", false, B, L, N, kAnyError},
      {R"("v":1,"w":"1")", false, B, L, N, kAnyError},
      {R"("v":1,"s":3)", false, B, L, N, "3 is not a valid value for N8phishing6VolumeE"},
      {R"("v":1,"s":255)", true, B, L, N, "255 is not a valid value for N8phishing6VolumeE"},
      {R"("v":1,"w":1,"s":1,"r":1)", true, W, S, H, ""},
      {R"("v":1,"r":256)", true, B, L, N, ""},
      {R"("v":1,"r":2)", true, B, L, N, "2 is not a valid value for N8phishing8PriorityE"},
      {R"("v":1,"r":-2)", true, B, L, N, kAnyError},
  };
  for (const Case& c : cases) {
    RuleFileOutcome outcome = ReadRules(c.v2 ? V2File(V2(c.members)) : V1File(V1(c.members)));
    ExpectError(c.error, outcome.error, c.members);
    // The enum columns of failing rows are not compared, since no record exists for them.
    if (!c.error.empty()) continue;
    if (c.v2) {
      ASSERT_EQ(1u, outcome.compiler.rulesV2.size()) << c.members;
      const RuleRecordV2& rule = outcome.compiler.rulesV2[0];
      EXPECT_EQ(c.color, rule.color) << c.members;
      EXPECT_EQ(c.volume, rule.volume) << c.members;
      EXPECT_EQ(c.priority, rule.priority) << c.members;
    } else {
      ASSERT_EQ(1u, outcome.compiler.rules.size()) << c.members;
      EXPECT_EQ(c.color, outcome.compiler.rules[0].color) << c.members;
      EXPECT_EQ(c.volume, outcome.compiler.rules[0].volume) << c.members;
    }
  }
}

TEST(RuleLists, SampleDataTypesAndRate) {
  struct Case {
    std::string members;
    bool body;
    std::optional<double> rate;
  };
  // For "e" the last character decides: "01" and "x1" set bit 0, "10" does not, and a number is
  // taken as text. For "c" presence matters: null gives a rate of 0.0, while a missing member
  // gives no rate at all. The rate is not limited to 1, as the 3 shows.
  const Case cases[] = {
      {R"("v":1)", false, std::nullopt},          {R"("v":1,"e":"1")", true, std::nullopt},
      {R"("v":1,"e":"01")", true, std::nullopt},  {R"("v":1,"e":"x1")", true, std::nullopt},
      {R"("v":1,"e":1)", true, std::nullopt},     {R"("v":1,"e":"10")", false, std::nullopt},
      {R"("v":1,"e":"0")", false, std::nullopt},  {R"("v":1,"e":"")", false, std::nullopt},
      {R"("v":1,"e":null)", false, std::nullopt}, {R"("v":1,"c":null)", false, 0.0},
      {R"("v":1,"c":0.25)", false, 0.25},         {R"("v":1,"c":3)", false, 3.0},
      {R"("v":1,"c":true)", false, 1.0},
  };
  for (const Case& c : cases) {
    RuleFileOutcome outcome = ReadRules(V2File(V2(c.members)));
    ASSERT_EQ("", outcome.error) << c.members;
    EXPECT_EQ(c.body, outcome.compiler.rulesV2[0].sampleDataTypes.test(0)) << c.members;
    EXPECT_EQ(c.rate, outcome.compiler.rulesV2[0].sampleRate) << c.members;
  }

  Json::Value array = ParseJsonText("[" + V2(R"("v":1,"e":"2")") + "]");
  RuleCursor cursor(array, 5, nullptr);
  try {
    // Called directly because ReadRules reduces an exception to its text, and here its type is
    // checked too.
    ReadRuleV2(cursor);
    FAIL();
  } catch (const std::invalid_argument& e) {
    // This text comes from libstdc++, so the expectation depends on that standard library.
    EXPECT_STREQ("bitset::_M_copy_from_ptr", e.what());
  }
}

TEST(RuleLists, ExtraFields) {
  using Fields = std::vector<std::pair<ExtraFieldID, std::vector<std::string>>>;
  struct Case {
    std::string members;
    Fields fields;
    std::string error;
  };
  // "o" and "d" hold lists: an empty list, or a string in place of the list in "o", makes no
  // entry, and an object gives its values in key order, so "a":"login" comes before "z":"card".
  // "p" holds a single value that is converted to text, as does the member "a", where 5 becomes
  // "5"; a null "p" still makes an entry. An array where a single text is needed fails in the JSON
  // library.
  const Case cases[] = {
      {R"("v":1,"o":["Bank A","Bank B"])",
       {{ExtraFieldID::organizations, {"Bank A", "Bank B"}}},
       ""},
      {R"("v":1,"o":"Bank A")", {}, ""},
      {R"("v":1,"o":[])", {}, ""},
      {R"("v":1,"d":{"z":"card","a":"login"})",
       {{ExtraFieldID::stolen_data_types, {"login", "card"}}},
       ""},
      {R"("v":1,"p":"")", {{ExtraFieldID::phishkit, {""}}}, ""},
      {R"("v":1,"p":null,"a":5)",
       {{ExtraFieldID::phishkit, {""}}, {ExtraFieldID::attack_type, {"5"}}},
       ""},
      {R"("v":1,"":"3","d":["x"])",
       {{ExtraFieldID::stolen_data_types, {"x"}}, {ExtraFieldID::max_errors, {"3"}}},
       ""},
      {R"("v":1,"p":["kit"])", {}, kAnyError},
      {R"("v":1,"o":[["Bank"]])", {}, kAnyError},
  };
  for (const Case& c : cases) {
    for (bool v2 : {false, true}) {
      RuleFileOutcome outcome = ReadRules(v2 ? V2File(V2(c.members)) : V1File(V1(c.members)));
      ExpectError(c.error, outcome.error, c.members);
      if (!c.error.empty()) continue;
      const ExtraFieldList& list = v2 ? outcome.compiler.rulesV2.at(0).extraFields
                                      : outcome.compiler.rules.at(0).extraFields;
      // The copy into a vector makes the comparison cover the order of the fields, which is that
      // of the record and not that of the JSON text.
      EXPECT_EQ(c.fields, Fields(list.begin(), list.end())) << c.members;
    }
  }
}

TEST(RuleLists, V2KeysAreReadInTheirOrder) {
  struct Case {
    std::string rule;  // faults in several keys: the first in the reading order decides
    std::string error;
  };
  // Rows with an exact text pin the order: the second has faults in w, s, r, c, e, p and m and
  // must report the color, the third starts at s and must report the volume. With "m" alone at
  // fault, a missing one is reported as invalid JSON, and one that parses reports the fault of the
  // tree itself.
  const Case cases[] = {
      {R"({"n":[1],"v":1,"w":2,"m":"{"})", kAnyError},
      {R"({"n":"a","v":1,"w":2,"s":2,"r":2,"c":"x","e":"2","p":[1],"m":"{"})",
       "2 is not a valid value for N8phishing5ColorE"},
      {R"({"n":"a","v":1,"s":2,"r":2,"c":"x","e":"2","p":[1],"m":"{"})",
       "2 is not a valid value for N8phishing6VolumeE"},
      {R"({"n":"a","v":1,"r":2,"c":"x","e":"2","p":[1],"m":"{"})",
       "2 is not a valid value for N8phishing8PriorityE"},
      {R"({"n":"a","v":1,"c":"x","e":"2","p":[1],"m":"{"})", kAnyError},
      {R"({"n":"a","v":1,"e":"2","p":[1],"m":"{"})", "bitset::_M_copy_from_ptr"},
      {R"({"n":"a","v":1,"p":[1],"m":"{"})", kAnyError},
      {R"({"n":"a","v":1,"m":"{"})", "Invalid json: {"},
      {R"({"n":"a","v":1})", "Invalid json: "},
      {R"({"n":"a","v":1,"m":{"self":{"type":"OperatorNot"}}})", kAnyError},
      {R"({"n":"a","v":1,"m":"{\"self\":{}}"})", "Member 'type' is not exists"},
  };
  for (const Case& c : cases) {
    RuleFileOutcome outcome = ReadRules(V2File(c.rule));
    ExpectError(c.error, outcome.error, c.rule);
    EXPECT_TRUE(outcome.compiler.rulesV2.empty());
  }
}

TEST(RuleLists, V2RulesAreHandedOverInOrder) {
  // With a limit of 5 the rule of version 9 drops out without an event, and the other two keep
  // their order.
  RuleFileOutcome outcome =
      ReadRules(V2File(V2(R"("v":1,"n":"one")") + "," + V2(R"("v":9,"n":"nine")") + "," +
                       V2(R"("v":2,"n":"two","w":1)")));
  ASSERT_EQ("", outcome.error);
  EXPECT_EQ((std::vector<std::string>{"info", "rule-v2", "rule-v2"}), outcome.compiler.events);
  EXPECT_EQ("one", outcome.compiler.rulesV2[0].name);
  EXPECT_EQ(1, outcome.compiler.rulesV2[0].version);
  EXPECT_EQ("two", outcome.compiler.rulesV2[1].name);
  EXPECT_EQ(Color::White, outcome.compiler.rulesV2[1].color);
  ASSERT_TRUE(outcome.compiler.rulesV2[1].tree);
  EXPECT_EQ(2u, outcome.compiler.rulesV2[1].tree->kind);
}

TEST(RuleLists, RulesEveryPageWouldRefuseFailTheLoad) {
  struct Case {
    std::string file;
    std::vector<std::string> events;  // after "info"
    std::string error;
  };
  // Rules are checked one at a time as they are handed over: in the third row the valid "ok" is
  // already recorded when the next rule fails. A string in place of the match list counts as
  // empty.
  const Case cases[] = {
      {V1File(R"({"v":1,"m":["matchTrustedUrl"]})"), {}, "Rule name is empty"},
      {V1File(R"({"v":1,"n":"","m":["matchTrustedUrl"]})"), {}, "Rule name is empty"},
      {V1File(R"({"v":1,"n":"ok","m":["matchTrustedUrl"]},{"v":1,"n":"a"})"),
       {"rule"},
       "Matches list is empty"},
      {V1File(R"({"v":1,"n":"a","m":[]})"), {}, "Matches list is empty"},
      {V1File(R"({"v":1,"n":"a","m":"matchTrustedUrl"})"), {}, "Matches list is empty"},
      {V2File(std::string(R"({"v":1,"m":")") + kTree + "\"}"), {}, "Rule name is empty"},
      // A rule skipped for its version is not checked.
      {V1File(R"({"v":8},{"v":1,"n":"a","m":["matchTrustedUrl"]})"), {"rule"}, ""},
  };
  for (const Case& c : cases) {
    RuleFileOutcome outcome = ReadRules(c.file);
    EXPECT_EQ(c.error, outcome.error) << c.file;
    EXPECT_EQ(AfterInfo(c.events), outcome.compiler.events) << c.file;
  }
}

TEST(RuleLists, WrittenRulesReadBack) {
  RuleRecord v1;
  v1.name = "r1";
  v1.version = 3;
  v1.color = Color::White;
  v1.extraFields[ExtraFieldID::organizations] = {"Bank A", "Bank B"};
  v1.extraFields[ExtraFieldID::max_errors] = {"2"};
  v1.matches = {"matchTrustedDomain", "matchTrustedUrl"};

  RuleRecordV2 v2;
  v2.name = "q1";
  v2.version = -1;
  v2.volume = Volume::Silent;
  v2.priority = Priority::High;
  // 0.125 is a power of two with an exact binary value, so it can be compared for equality after
  // the round trip.
  v2.sampleRate = 0.125;
  v2.sampleDataTypes.set(0);
  v2.extraFields[ExtraFieldID::phishkit] = {"kit"};
  v2.tree = ReadNode(ParseJsonText(
      R"({"self":{"type":"OperatorNot"},"subnodes":[{"self":{"type":"OperatorRegex","regex":"x"},"subnodes":[)"
      R"({"self":{"type":"PLRValue","input":"Url"}}]}]})"));
  // Left at its defaults apart from name and tree, so the text shows which members the writer
  // omits.
  RuleRecordV2 plain;
  plain.name = "q2";
  plain.tree = ReadNode(ParseJsonText(R"({"self":{"type":"FeatureBuiltin","name":"b"}})"));

  Json::Value document;
  WriteDatabaseInfo(document, DatabaseInfo{});
  WriteRuleV1(document, v1);
  WriteRuleV2(document, v2);
  WriteRuleV2(document, plain);
  const std::string text = ostrel::mardel::statistics::WriteJson(document, false);
  // Members are sorted by name, so this prefix shows the rate, bit 0 of the sample data types as
  // "1", and the tree as escaped text.
  EXPECT_NE(
      std::string::npos,
      text.find(
          R"({"c":0.125,"e":"1","m":"{\"self\":{\"type\":\"OperatorNot\"},\"subnodes\":[{\"self\":)"));
  // "c", "e", "s" and "w" are absent at their defaults, while "r" and "v" are written even at 0.
  EXPECT_NE(std::string::npos,
            text.find(R"({"m":"{\"self\":{\"name\":\"b\",\"type\":\"FeatureBuiltin\"},)"
                      R"(\"subnodes\":null}","n":"q2","r":0,"v":0})"));

  RuleFileOutcome outcome = ReadRules(text);
  ASSERT_EQ("", outcome.error);
  ASSERT_EQ(1u, outcome.compiler.rules.size());
  const RuleRecord& r1 = outcome.compiler.rules[0];
  EXPECT_EQ(v1.name, r1.name);
  EXPECT_EQ(v1.version, r1.version);
  EXPECT_EQ(v1.color, r1.color);
  EXPECT_EQ(v1.volume, r1.volume);
  EXPECT_EQ(v1.extraFields, r1.extraFields);
  EXPECT_EQ(v1.matches, r1.matches);
  ASSERT_EQ(2u, outcome.compiler.rulesV2.size());
  const RuleRecordV2& q1 = outcome.compiler.rulesV2[0];
  EXPECT_EQ(v2.name, q1.name);
  EXPECT_EQ(v2.version, q1.version);
  EXPECT_EQ(v2.color, q1.color);
  EXPECT_EQ(v2.volume, q1.volume);
  EXPECT_EQ(v2.priority, q1.priority);
  EXPECT_EQ(v2.sampleRate, q1.sampleRate);
  EXPECT_EQ(v2.sampleDataTypes, q1.sampleDataTypes);
  EXPECT_EQ(v2.extraFields, q1.extraFields);
  // Trees are compared through their JSON form, which covers the class fields and the children in
  // one step.
  Json::Value written, read;
  WriteNode(*v2.tree, written);
  WriteNode(*q1.tree, read);
  EXPECT_EQ(written, read);
  const RuleRecordV2& q2 = outcome.compiler.rulesV2[1];
  // A rate that was not written comes back as no value, not as 0.0.
  EXPECT_FALSE(q2.sampleRate);
  EXPECT_FALSE(q2.sampleDataTypes.any());
  EXPECT_EQ(Priority::Normal, q2.priority);
}

}  // namespace
}  // namespace compiler
}  // namespace phishing
