/*
 * Feeds JSON texts to the rule file reader through ReadRules and inspects the error text and the
 * recorded list of what the compiler received. That list shows the order the reader keeps:
 * database identity first, then templates, then maps. It also shows how much was already handed
 * over when a later part fails. Further tests cover the parsing helpers directly, and the writers
 * by building a document and reading it back.
 */
#include "engine/compiler/json_rule_file.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/compiler/json_input.h"
#include "engine/compiler/json_writer.h"
#include "engine/compiler/rule_file_writer.h"
#include "engine/compiler/tests/rule_file_fixture.h"
#include "utils/hex.h"

namespace phishing {
namespace compiler {
namespace {

TEST(JsonRuleFile, DatabaseIdentity) {
  struct Case {
    std::string json;
    uint64_t version;
    uint64_t timestamp;
    std::string commit;
    std::string error;
  };
  // A non-null db_ver wins over db_version, so 3 and 9 give 9, while a null db_ver falls back to
  // 3. Numbers are cut to integers, 2.7 to 2, and true counts as 1. Absent members give 0 or an
  // empty commit. A "maps" value that is a plain string adds neither an event nor an error, but
  // "templates" must be an array.
  const Case cases[] = {
      {R"({"templates":[]})", 0, 0, "", ""},
      {R"({"db_version":3,"db_ver":9,"templates":[]})", 9, 0, "", ""},
      {R"({"db_version":3,"db_ver":null,"templates":[]})", 3, 0, "", ""},
      {R"({"db_version":2.7,"templates":[]})", 2, 0, "", ""},
      {R"({"db_ver":true,"templates":[]})", 1, 0, "", ""},
      {R"({"db_timestamp":4000000000,"db_commit":"a1b2","templates":[]})", 0, 4000000000u, "a1b2",
       ""},
      {R"({"db_commit":12345,"templates":[]})", 0, 0, "12345", ""},
      {R"({"db_commit":false,"templates":[]})", 0, 0, "false", ""},
      {R"({"rules":{"n":"x"},"rules_v2":7,"maps":"lowercase","templates":[]})", 0, 0, "", ""},
      {R"({"db_version":5})", 5, 0, "", "Json value should be an array"},
      {"null", 0, 0, "", "Json value should be an array"},
      {R"({"templates":{}})", 0, 0, "", "Json value should be an array"},
  };
  for (const Case& c : cases) {
    RuleFileOutcome outcome = ReadRules(c.json);
    EXPECT_EQ(c.error, outcome.error) << c.json;
    // The identity is handed over first, also when the templates then fail.
    ASSERT_EQ(std::vector<std::string>{"info"}, outcome.compiler.events) << c.json;
    const DatabaseInfo& info = outcome.compiler.infos.front();
    EXPECT_EQ(c.version, info.version) << c.json;
    EXPECT_EQ(c.timestamp, info.timestamp) << c.json;
    EXPECT_EQ(c.commit, info.commit) << c.json;
  }
}

TEST(JsonRuleFile, IdentityOfTheWrongTypeFailsBeforeAnythingIsHandedOver) {
  // A negative version, a quoted number and a commit given as an array are refused, as is a root
  // that is an array or a string. The timestamp 5000000000 exceeds the 32-bit unsigned maximum of
  // 4294967295, whereas 4000000000 is accepted above.
  const char* cases[] = {
      R"({"db_version":-1,"templates":[]})",
      R"({"db_ver":"9","templates":[]})",
      R"({"db_timestamp":5000000000,"templates":[]})",
      R"({"db_commit":[1],"templates":[]})",
      R"([{"templates":[]}])",
      R"("text")",
  };
  for (const char* json : cases) {
    RuleFileOutcome outcome = ReadRules(json);
    EXPECT_FALSE(outcome.error.empty()) << json;
    // The identity is converted in full before the compiler sees it, so one bad member means that
    // no event is recorded.
    EXPECT_TRUE(outcome.compiler.events.empty()) << json;
  }
}

TEST(JsonRuleFile, ParsingTheWholeInput) {
  // Long input is shortened in the message: 600 characters become the first 508 plus three dots,
  // 511 in all. Shorter texts are quoted whole.
  const std::string notJson(600, 'x');
  struct Case {
    std::string text;
    size_t maxRead;  // 0: the whole rest per Read
    std::string error;
  };
  // The accepted cases fix how lenient the parser is: comments, a leading byte order mark, a
  // trailing comma and text after the root value all pass. A repeated member takes its last value,
  // here 7 over 1. Single-quoted names and unclosed objects are still errors.
  const Case cases[] = {
      {notJson, 0, "Invalid Json: " + notJson.substr(0, 508) + "..."},
      {"", 0, "Invalid Json: "},
      {"{\"templates\":[]", 0, "Invalid Json: {\"templates\":[]"},
      {"{'templates':[]}", 0, "Invalid Json: {'templates':[]}"},
      // Delivered a few bytes per Read, the text is still read whole.
      {R"({"db_ver":7,"templates":[]})", 1, ""},
      {R"({"db_ver":7,"templates":[]})", 5, ""},
      {"// line\n{/* block */\"db_ver\":7,\"templates\":[]}", 0, ""},
      {"\xEF\xBB\xBF{\"db_ver\":7,\"templates\":[],}", 0, ""},
      {R"({"db_ver":1,"db_ver":7,"templates":[]} trailing text)", 0, ""},
  };
  for (const Case& c : cases) {
    RuleFileOutcome outcome = ReadRules(c.text, nullptr, c.maxRead);
    EXPECT_EQ(c.error, outcome.error) << c.text.substr(0, 60);
    if (c.error.empty()) {
      ASSERT_EQ(1u, outcome.compiler.infos.size()) << c.text;
      EXPECT_EQ(7u, outcome.compiler.infos.front().version) << c.text;
    } else {
      EXPECT_TRUE(outcome.compiler.events.empty());
    }
  }
}

TEST(JsonRuleFile, NestingIsBoundedByTheParser) {
  // A depth of 3 gives {"templates":[],"x":[[[]]]}. The parser's limit must lie between the two
  // depths used below, and exceeding it must surface as an ordinary error instead of exhausting
  // the stack.
  auto nested = [](size_t depth) {
    return "{\"templates\":[],\"x\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
  };
  EXPECT_EQ("", ReadRules(nested(900)).error);
  RuleFileOutcome deep = ReadRules(nested(100000));
  EXPECT_FALSE(deep.error.empty());
  EXPECT_TRUE(deep.compiler.events.empty());
}

// This message is spelled "Invalid json", unlike the "Invalid Json" of the rule file reader, so
// code that matches on the text has to treat them separately.
TEST(JsonRuleFile, ParseJsonTextNamesItsOwnError) {
  EXPECT_EQ(7, ParseJsonText("[7]")[0].asInt());
  try {
    ParseJsonText("{");
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ("Invalid json: {", e.what());
  }
}

TEST(JsonRuleFile, ParseJsonInputReplacesTheValue) {
  // The root starts as a number to show that its earlier content and type do not survive the
  // parse.
  Json::Value root(5);
  MemoryFileInput input("[1, 2]", 1);
  ParseJsonInput(root, input);
  EXPECT_EQ(2u, root.size());
}

// Two equal digits form one byte, so '3' yields 32 bytes of 0x33.
std::string Hex64(char digit) { return std::string(64, digit); }

std::string TemplateFile(const std::string& entry) { return R"({"templates":[)" + entry + "]}"; }

TEST(JsonRuleFile, TemplateDigests) {
  const std::string lower = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
  std::string upper = lower;
  for (char& c : upper) c = static_cast<char>(toupper(c));
  struct Case {
    // The quotes are part of the string, which lets a case supply a number or null instead of
    // text.
    std::string t;  // the JSON value of "t"
    std::string error;
  };
  // Length is checked before content: 63 or 65 digits fail on size, while 64 characters with a bad
  // one report its character code, 122 for z and 103 for g. Since the text is cut at a NUL, 64
  // digits followed by one still pass, but a NUL at index 32 leaves 32 characters and fails.
  const Case cases[] = {
      {'"' + lower + '"', ""},
      {'"' + upper + '"', ""},
      {'"' + lower.substr(0, 63) + '"', "Wrong hash digest size!"},
      {'"' + lower + "0\"", "Wrong hash digest size!"},
      {"\"\"", "Wrong hash digest size!"},
      {'"' + lower.substr(0, 10) + "zz" + lower.substr(12) + '"',
       "Illegal character in hex digest: 122"},
      {'"' + lower.substr(0, 63) + "g\"", "Illegal character in hex digest: 103"},
      // The digest ends at the first NUL.
      {'"' + lower + "\\u0000\"", ""},
      {'"' + lower.substr(0, 32) + "\\u0000" + lower.substr(33) + '"', "Wrong hash digest size!"},
      {"123", kAnyError},
      {"null", kAnyError},
  };
  for (const Case& c : cases) {
    RuleFileOutcome outcome =
        ReadRules(TemplateFile(R"({"n":"t1","t":)" + c.t + R"(,"c":")" + Hex64('F') + R"("})"));
    ExpectError(c.error, outcome.error, c.t);
    if (!c.error.empty()) {
      EXPECT_TRUE(outcome.compiler.templates.empty());
      continue;
    }
    ASSERT_EQ(1u, outcome.compiler.templates.size()) << c.t;
    const TemplateInfo& info = outcome.compiler.templates.front();
    EXPECT_EQ("t1", info.name);
    EXPECT_EQ(lower, utils::ToHex(info.structureDigest.data(), info.structureDigest.size()));
    // The digest was given in capitals; ToHex writes lower case, so the comparison is with 'f'.
    EXPECT_EQ(Hex64('f'), utils::ToHex(info.digest.data(), info.digest.size()));
    // Without a "v" member the template simply has no values; that is not an error.
    EXPECT_TRUE(info.values.empty());
    EXPECT_FALSE(info.flag);
    EXPECT_TRUE(info.extraFields.empty());
  }
}

TEST(JsonRuleFile, TemplateItems) {
  // The first item has texts but no digest, and its texts are dropped. The second has both. The
  // third has no "i" and gets index 0. Template b lists k2 before k1 to show the reordering.
  RuleFileOutcome outcome = ReadRules(TemplateFile(
      R"({"n":"a","t":")" + Hex64('1') + R"(","c":")" + Hex64('2') + R"(","v":[)" +
      R"({"i":4,"v":["ignored"]},)" + R"({"i":2,"c":")" + Hex64('3') + R"(","v":["x",7,true]},)" +
      R"({"c":")" + Hex64('4') + R"("}]},)" + R"({"n":"b","t":")" + Hex64('5') + R"(","c":")" +
      Hex64('6') + R"(","v":{"k2":{"i":9},"k1":{"i":8}}})"));
  ASSERT_EQ("", outcome.error);
  ASSERT_EQ((std::vector<std::string>{"info", "template", "template"}), outcome.compiler.events);
  const std::vector<TemplateInfo::Value>& a = outcome.compiler.templates[0].values;
  ASSERT_EQ(3u, a.size());
  EXPECT_EQ(4u, a[0].index);
  EXPECT_FALSE(a[0].digest);
  EXPECT_TRUE(a[0].texts.empty());
  EXPECT_EQ(2u, a[1].index);
  // A fatal assertion is needed here because the next line dereferences the optional.
  ASSERT_TRUE(a[1].digest);
  EXPECT_EQ(0x33, (*a[1].digest)[31]);
  // Numbers and booleans among the texts are converted to strings rather than refused.
  EXPECT_EQ((std::vector<std::string>{"x", "7", "true"}), a[1].texts);
  EXPECT_EQ(0u, a[2].index);
  EXPECT_TRUE(a[2].digest);
  // Items given as an object come in member-name order.
  const std::vector<TemplateInfo::Value>& b = outcome.compiler.templates[1].values;
  ASSERT_EQ(2u, b.size());
  EXPECT_EQ(8u, b[0].index);
  EXPECT_EQ(9u, b[1].index);
}

TEST(JsonRuleFile, AFaultyTemplateEndsTheWalkAfterTheOnesBeforeIt) {
  // The second entry's "zz" fails on its length, before its characters are looked at. The error is
  // that one and not one about the 5, so the walk stops there, yet the first template has already
  // been delivered.
  RuleFileOutcome outcome =
      ReadRules(TemplateFile(R"({"t":")" + Hex64('1') + R"(","c":")" + Hex64('2') + R"("},{"t":")" +
                             Hex64('1') + R"(","c":"zz"}, 5)"));
  EXPECT_EQ("Wrong hash digest size!", outcome.error);
  EXPECT_EQ((std::vector<std::string>{"info", "template"}), outcome.compiler.events);
}

TEST(JsonRuleFile, Maps) {
  struct Case {
    std::string maps;
    std::vector<std::string> events;  // after "info"
    std::string error;
  };
  // Object data yields its pairs in key order, A before B, and array data yields entries with an
  // empty key. The name is checked before the data, so an empty name with empty data reports the
  // name. Data that is missing or a plain string counts as empty. Maps ahead of a faulty one have
  // already been delivered.
  const Case cases[] = {
      {R"([{"name":"lowercase","data":{"B":"b","A":"a"}}])",
       {"map lowercase A=a", "map lowercase B=b"},
       ""},
      {R"([{"name":"lowercase","data":{"x":"y"}},{"name":"other","data":["p",5]}])",
       {"map lowercase x=y", "map other =p", "map other =5"},
       ""},
      {R"([{"name":"m","data":{"a":"1"}},{"name":"m","data":{}}])",
       {"map m a=1"},
       "Map cannot be empty"},
      {R"([{"name":"m"}])", {}, "Map cannot be empty"},
      {R"([{"name":"m","data":"text"}])", {}, "Map cannot be empty"},
      {R"([{"data":{"a":"b"}}])", {}, "Map name cannot be empty"},
      {R"([{"name":"","data":{}}])", {}, "Map name cannot be empty"},
      {R"([{"name":"m","data":{"a":[1]}}])", {}, kAnyError},
  };
  for (const Case& c : cases) {
    RuleFileOutcome outcome = ReadRules(R"({"templates":[],"maps":)" + c.maps + "}");
    ExpectError(c.error, outcome.error, c.maps);
    EXPECT_EQ(AfterInfo(c.events), outcome.compiler.events) << c.maps;
  }
}

TEST(JsonRuleFile, WrittenIdentityTemplatesAndMapsReadBack) {
  // The document starts as null, and the three writers add their own members to it in turn.
  Json::Value document;
  WriteDatabaseInfo(document, DatabaseInfo{12, 1700000000, "c0ffee"});
  TemplateInfo info;
  info.name = "login";
  info.structureDigest.fill(0xAB);
  info.digest.fill(0x01);
  // An item without a digest must come back without one, not with a digest of zeros.
  info.values.push_back({3, std::nullopt, {}});
  TemplateInfo::Value withDigest{5, Digest{}, {"one", "two"}};
  withDigest.digest->fill(0x7F);
  info.values.push_back(withDigest);
  WriteTemplate(document, info);
  // The two-byte UTF-8 key is given first but read back second, because keys are ordered by bytes
  // and 0x30 comes before 0xD0.
  WriteMap(document, "unspoofing", {{"\xD0\xB0", "a"}, {"0", "o"}});

  // The database version 12 is not stored here: db_version holds 3, and 12 is read back below
  // because db_ver takes precedence.
  EXPECT_EQ(3, document["db_version"].asInt());
  EXPECT_EQ(0u, document["rules"].size());
  RuleFileOutcome outcome = ReadRules(ostrel::mardel::statistics::WriteJson(document, false));
  ASSERT_EQ("", outcome.error);
  EXPECT_EQ((std::vector<std::string>{"info", "template", "map unspoofing 0=o",
                                      "map unspoofing \xD0\xB0=a"}),
            outcome.compiler.events);
  EXPECT_EQ(12u, outcome.compiler.infos[0].version);
  EXPECT_EQ(1700000000u, outcome.compiler.infos[0].timestamp);
  EXPECT_EQ("c0ffee", outcome.compiler.infos[0].commit);
  const TemplateInfo& read = outcome.compiler.templates[0];
  EXPECT_EQ(info.name, read.name);
  EXPECT_EQ(info.structureDigest, read.structureDigest);
  EXPECT_EQ(info.digest, read.digest);
  // The size is asserted before indexing, so a lost item ends the test instead of causing an
  // access out of range.
  ASSERT_EQ(2u, read.values.size());
  EXPECT_EQ(3u, read.values[0].index);
  EXPECT_FALSE(read.values[0].digest);
  EXPECT_EQ(5u, read.values[1].index);
  EXPECT_EQ(withDigest.digest, read.values[1].digest);
  EXPECT_EQ(withDigest.texts, read.values[1].texts);
}

TEST(JsonWriter, CompactAndSortedOrIndented) {
  Json::Value value;
  // "b" is set before "a", so the expected text shows that members are written in name order.
  value["b"] = 1;
  value["a"] = Json::Value(Json::arrayValue);
  value["a"].append("x");
  EXPECT_EQ(R"({"a":["x"],"b":1})", ostrel::mardel::statistics::WriteJson(value, false));
  // Finding the text at position 0 makes this a prefix check: a newline and four spaces of
  // indentation are fixed, the rest of the layout is not.
  EXPECT_EQ(0u, ostrel::mardel::statistics::WriteJson(value, true).find("{\n    \"a\""));
}

}  // namespace
}  // namespace compiler
}  // namespace phishing
