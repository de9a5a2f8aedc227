/*
 * Drives the engine compiler as the database reader does: records go in, by direct calls or by
 * loading a small database set built in memory, and TakeEngineParts hands back an analyser with
 * its data providers and the two rule lists. The tests judge the result by querying those
 * providers and rules. Helpers at the top compose the JSON description of a set, so a test spells
 * out only what it is about. Parts can be taken once per compiler, which is why records are added
 * first and lookups come last.
 */
#include "engine/compiler/engine_compiler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/analysis/analyser_rules_v2.h"
#include "engine/compiler/database_reader.h"
#include "engine/compiler/json_writer.h"
#include "engine/compiler/memory_file_input.h"
#include "engine/compiler/rule_file_writer.h"
#include "engine/data_providers/include.h"
#include "engine/data_providers/null_data_provider.h"
#include "engine/data_providers/regexes.h"
#include "engine/data_providers/session_resources.h"
#include "engine/logical_ast/operators.h"
#include "engine/node_template.h"
#include "testing/web_analysis/error_of.h"
#include "testing/web_analysis/extractor_builder.h"
#include "testing/web_analysis/recording_tracer.h"
#include "tools/database_builder/database_builder.h"
#include "utils/hex.h"

namespace phishing {
namespace compiler {
namespace {

using ::testing::ElementsAre;
using web_testing::ErrorOf;
using web_testing::RecordingTracer;
using web_testing::TracedLine;

// --- Node trees of V2 rules, as the rule file writes them ---

Json::Value TreeNode(const char* type, Json::Value self = Json::Value(Json::objectValue),
                     std::vector<Json::Value> subnodes = {}) {
  // The type goes inside "self", next to the node's own attributes, not beside it.
  self["type"] = type;
  Json::Value node;
  node["self"] = std::move(self);
  // The array comes into being with the first append, so a leaf has no "subnodes" member at all.
  for (Json::Value& subnode : subnodes) node["subnodes"].append(std::move(subnode));
  return node;
}

// A leaf that refers to one of the analyser's builtin matches by name, such as "matchTrustedUrl".
Json::Value Builtin(const char* name) {
  Json::Value self;
  self["name"] = name;
  return TreeNode("FeatureBuiltin", self);
}

// The empty object stands in for the attributes, which an operator does not have here. The order
// of the operands is kept, and a test below relies on it when it looks at the right one.
Json::Value And(Json::Value left, Json::Value right) {
  return TreeNode("OperatorAnd", Json::Value(Json::objectValue), {left, right});
}

Json::Value Or(Json::Value left, Json::Value right) {
  return TreeNode("OperatorOr", Json::Value(Json::objectValue), {left, right});
}

// A custom feature that looks the page URL up in the "include" items of `provider`.
Json::Value UrlIncludes(const char* provider) {
  Json::Value self;
  self["nameFeature"] = "url_has";
  // "checks" and "inputItemNames" are arrays even for a single entry, while the provider name is a
  // plain string.
  self["checks"].append("include");
  self["nameParameters"] = provider;
  self["inputItemNames"].append("url");
  return TreeNode("FeatureCustom", self);
}

// The version is 1, the lowest limit a rule cursor accepts, so no rule made here is skipped for
// its version. Tests add the optional keys afterwards.
Json::Value RuleV1(const std::string& name, std::vector<std::string> matches) {
  Json::Value rule;
  rule["n"] = name;
  rule["v"] = 1;
  for (const std::string& match : matches) rule["m"].append(match);
  return rule;
}

Json::Value RuleV2(const std::string& name, const Json::Value& tree) {
  Json::Value rule;
  rule["n"] = name;
  rule["v"] = 1;
  // The tree is stored as text, because the V2 reader parses "m" a second time as a document of
  // its own.
  rule["m"] = ostrel::mardel::statistics::WriteJson(tree, false);
  return rule;
}

// --- Database sets ---

// A rule file with the identity and the empty arrays every rule file has.
Json::Value RuleFile(const DatabaseInfo& info = DatabaseInfo{}) {
  Json::Value rules;
  WriteDatabaseInfo(rules, info);
  return rules;
}

// The check is the numeric value of the data check: 0 equal, 1 regex, 2 include, 3 domainL2. A
// test can pass a number without a name, such as 4, to provoke an error.
Json::Value Item(const std::string& value, int check, bool silent = false) {
  Json::Value item;
  item["value"] = value;
  item["check"] = check;
  item["silent"] = silent;
  return item;
}

Json::Value Provider(const char* name, std::vector<Json::Value> items) {
  Json::Value provider;
  provider["name"] = name;
  // Set explicitly, so that a provider without items still has an array and not a null.
  provider["items"] = Json::Value(Json::arrayValue);
  for (Json::Value& item : items) provider["items"].append(std::move(item));
  return provider;
}

// Both digests are given as hexadecimal text. The two fields are fixed, and the tests expect them
// as " {bank;} {kit7;}" after the digest.
Json::Value HashEntry(const std::string& html, const std::string& normalized, bool silent) {
  Json::Value entry;
  entry["html"] = html;
  entry["normalized"] = normalized;
  entry["silent"] = silent;
  entry["fields"]["organizations"].append("bank");
  entry["fields"]["phishkit"].append("kit7");
  return entry;
}

// Reads the three files of the described set into the compiler.
void Load(const Json::Value& description, EngineCompiler& compiler,
          std::shared_ptr<ml::ITracer2> tracer = nullptr) {
  // The builder turns the description into the bytes of the rule, hash and data files, which the
  // reader takes in this order.
  const database_builder::DatabaseSet set = database_builder::BuildDatabaseSet(description);
  DatabaseReader reader(std::make_unique<MemoryFileInput>(set.rule),
                        std::make_unique<MemoryFileInput>(set.hash),
                        std::make_unique<MemoryFileInput>(set.data), std::move(tracer));
  // An exception from here passes to the caller, and the compiler keeps what it received up to
  // that point.
  reader.Load(compiler);
}

// The items that the provider under (name, check) finds for `text`, one "value" or
// "value(s)" each, with the extra-field texts in braces when there are any.
std::vector<std::string> Found(const EngineParts& parts, const std::string& name,
                               const std::string& check, const std::string& text) {
  std::list<IDataProvider::Item> items;
  // A name and check without stored items still yield a provider object, so the result is used
  // without a null test.
  parts.analyser->GetDataProviders()->GetProvider(name, check)->Find(text, 0, items);
  std::vector<std::string> found;
  for (const IDataProvider::Item& item : items) {
    // A stored digest is 32 raw bytes, so it is shown as a fixed word when it equals the looked-up
    // text. A value of another length is shown as it is.
    std::string line = item.value == text && text.size() == 32 ? "<digest>" : item.value;
    if (item.silent) line += "(s)";
    // The field ids are left out; the texts appear in the order of the list, organizations before
    // phishkit.
    for (const auto& [id, texts] : item.extraFields) {
      line += " {";
      for (const std::string& field : texts) line += field + ";";
      line += "}";
    }
    found.push_back(line);
  }
  return found;
}

// Two digits give one byte, so the 64-digit constants below become digests of 32 bytes.
std::string Bytes(const std::string& hex) { return utils::FromHexToString(hex); }

// The tracer records lines of several levels, and a test compares just the level it is about.
std::vector<TracedLine> LinesAt(const RecordingTracer& tracer, int level) {
  std::vector<TracedLine> lines;
  for (const TracedLine& line : tracer.Lines()) {
    if (line.level == level) lines.push_back(line);
  }
  return lines;
}

// The two digests have no byte in common, so one that ended up with the wrong provider would be
// noticed. The letters at the end exercise the digits above 9.
const std::string kHtmlHash = std::string(62, '1') + "ab";
const std::string kNormalizedHash = std::string(62, '2') + "cd";

TEST(EngineCompilerTest, DatabaseIdentityStartsAtVersionEightAndTheLastOneCounts) {
  EngineCompiler compiler(nullptr);
  DatabaseInfo info = compiler.GetDatabaseInfo();
  EXPECT_EQ(8u, info.version);
  EXPECT_EQ(0u, info.timestamp);
  EXPECT_EQ("", info.commit);

  compiler.SetDatabaseInfo(DatabaseInfo{3, 10, "first"});
  const DatabaseInfo second{5, 20, "second"};
  compiler.SetDatabaseInfo(second);
  info = compiler.GetDatabaseInfo();
  // 5 takes the place of 3, and it is below the initial 8, so the compiler keeps the last version
  // given and not the highest.
  EXPECT_EQ(5u, info.version);
  EXPECT_EQ(20u, info.timestamp);
  EXPECT_EQ("second", info.commit);

  Json::Value description;
  // The identity in a loaded rule file replaces the one set by hand, through the same call order
  // rule.
  description["rules"] = RuleFile(DatabaseInfo{9, 1700000000, "abc"});
  Load(description, compiler);
  info = compiler.GetDatabaseInfo();
  EXPECT_EQ(9u, info.version);
  EXPECT_EQ(1700000000u, info.timestamp);
  EXPECT_EQ("abc", info.commit);
}

TEST(EngineCompilerTest, AHashRecordBecomesOneBinaryItemPerDigestWithItsOwnFields) {
  // Run with both values, because the flag has to reach the two items made from one record.
  for (const bool silent : {false, true}) {
    EngineCompiler compiler(nullptr);
    Json::Value description;
    description["rules"] = RuleFile();
    description["hashes"].append(HashEntry(kHtmlHash, kNormalizedHash, silent));
    Load(description, compiler);
    const EngineParts parts = compiler.TakeEngineParts();

    const std::string expected =
        std::string("<digest>") + (silent ? "(s)" : "") + " {bank;} {kit7;}";
    EXPECT_THAT(Found(parts, "html_hashes", "equal", Bytes(kHtmlHash)), ElementsAre(expected));
    EXPECT_THAT(Found(parts, "html_hashes_normalized", "equal", Bytes(kNormalizedHash)),
                ElementsAre(expected));
    // Each digest goes to its own provider only.
    EXPECT_TRUE(Found(parts, "html_hashes", "equal", Bytes(kNormalizedHash)).empty());
    EXPECT_TRUE(Found(parts, "html_hashes_normalized", "equal", Bytes(kHtmlHash)).empty());
  }
}

TEST(EngineCompilerTest, AHashUpdateUpdatesBothDigestsInOrder) {
  auto tracer = std::make_shared<RecordingTracer>();
  HashRecord record;
  record.htmlHash.fill(0x11);
  record.normalizedHtmlHash.fill(0x22);

  // No provider yet: the settings trace one line per update, "html_hashes" first.
  EngineCompiler empty(tracer);
  // Updating with no provider in place is only traced. A data update for a missing item in an
  // existing provider throws instead, as a later test shows.
  empty.UpdateHashRecord(record);
  const std::string prefix = "Item was not updated, because value is not exists. data provider: ";
  EXPECT_THAT(tracer->Lines(),
              ElementsAre(TracedLine{700, prefix + "html_hashes, check type : equal"},
                          TracedLine{700, prefix + "html_hashes_normalized, check type : equal"}));

  // An update after the add turns both items silent.
  EngineCompiler compiler(nullptr);
  compiler.AddHashRecord(record);
  // The digests stay the same, because the update finds the stored items by them; only the flag
  // changes.
  record.silent = true;
  compiler.UpdateHashRecord(record);
  const EngineParts parts = compiler.TakeEngineParts();
  EXPECT_THAT(Found(parts, "html_hashes", "equal", std::string(32, '\x11')),
              ElementsAre("<digest>(s)"));
  EXPECT_THAT(Found(parts, "html_hashes_normalized", "equal", std::string(32, '\x22')),
              ElementsAre("<digest>(s)"));
}

TEST(EngineCompilerTest, DataRecordsBecomeStringItemsUnderTheirCheckName) {
  struct Case {
    uint8_t check;
    const char* provider;
    const char* value;
    const char* checkName;
    const char* lookup;
  };
  // Each lookup text fits its check: the pattern "a.c" finds "abc", "include" finds its value
  // inside a longer text, and the other two look up the value itself.
  const Case cases[] = {
      {0, "substrings", "abc", "equal", "abc"},
      {1, "substrings", "a.c", "regex-default", "abc"},
      {2, "substrings", "abc", "include", "xxabcxx"},
      {3, "trusted_domains", "bank.example", "domainL2", "bank.example"},
      {2, "Mixed_Case", "abc", "include", "abc"},  // the settings lower-case the name
  };
  for (const Case& c : cases) {
    // Adding by copy and by move are separate overloads and must give the same item. The record is
    // built anew in each round, since a moved one cannot be used again.
    for (const bool moved : {false, true}) {
      EngineCompiler compiler(nullptr);
      DataRecord record;
      record.value = c.value;
      record.check = c.check;
      record.silent = true;
      record.extraFields[ExtraFieldID::attack_type] = {"credential"};
      if (moved) {
        compiler.AddDataRecord(c.provider, std::move(record));
      } else {
        compiler.AddDataRecord(c.provider, record);
      }
      const EngineParts parts = compiler.TakeEngineParts();
      // The lookup needs the lower-case name under which the item was stored. Wrapping one side in
      // std::string makes this a comparison of texts and not of pointers.
      const std::string provider =
          c.provider == std::string("Mixed_Case") ? "mixed_case" : c.provider;
      // The item carries the stored value and not the text looked up, so for the pattern row "a.c"
      // is expected although "abc" was searched.
      EXPECT_THAT(Found(parts, provider, c.checkName, c.lookup),
                  ElementsAre(std::string(c.value) + "(s) {credential;}"))
          << c.provider << " " << int(c.check) << " moved " << moved;
    }
  }
}

// The substring automaton and the pattern prefilter are built when the engine parts are taken,
// so no page check has to.
TEST(EngineCompilerTest, TakingThePartsBuildsTheProvidersIndexes) {
  // The same record is added under two checks, which gives two providers of different classes
  // under one name.
  EngineCompiler compiler(nullptr);
  DataRecord record;
  record.value = "abc";
  record.check = 2;
  compiler.AddDataRecord("substrings", record);
  record.check = 1;
  compiler.AddDataRecord("substrings", record);
  const EngineParts parts = compiler.TakeEngineParts();
  const auto providers = parts.analyser->GetDataProviders();
  // IndexBuilt belongs to the concrete classes, hence the casts; a provider of another class gives
  // null and stops the test at the assertions.
  const auto include = std::dynamic_pointer_cast<data_providers::Include>(
      providers->GetProvider("substrings", "include"));
  const auto regexes = std::dynamic_pointer_cast<data_providers::Regexes>(
      providers->GetProvider("substrings", "regex-default"));
  ASSERT_NE(include, nullptr);
  ASSERT_NE(regexes, nullptr);
  // No search has run yet, so a built index cannot be a side effect of Find.
  EXPECT_TRUE(include->IndexBuilt());
  EXPECT_TRUE(regexes->IndexBuilt());
}

TEST(EngineCompilerTest, ADataUpdateReachesTheStoredItem) {
  EngineCompiler compiler(nullptr);
  DataRecord record;
  record.value = "abc";
  record.check = 2;
  compiler.AddDataRecord("substrings", record);
  record.silent = true;
  compiler.UpdateDataRecord("substrings", record);
  // The provider exists here, so a value it does not hold is an error and not just a traced line.
  record.value = "missing";
  EXPECT_EQ("Cannot update: item is not exists: missing",
            ErrorOf([&] { compiler.UpdateDataRecord("substrings", record); }));
  const EngineParts parts = compiler.TakeEngineParts();
  // The failed call changed nothing: the item is silent from the first update and still the only
  // match.
  EXPECT_THAT(Found(parts, "substrings", "include", "abc"), ElementsAre("abc(s)"));
}

TEST(EngineCompilerTest, ACheckByteWithoutANameReachesNothing) {
  const std::vector<std::string> names = {"equal", "regex-default", "include", "domainL2", "count"};
  // These three numbers have no check name, so there is no provider to file the record under.
  for (const uint8_t check : {4, 6, 255}) {
    EngineCompiler compiler(nullptr);
    DataRecord record;
    record.value = "abc";
    record.check = check;
    const std::string error = "Incorrect data check type: " + std::to_string(check);
    EXPECT_EQ(error, ErrorOf([&] { compiler.AddDataRecord("substrings", record); }));
    // The temporary selects the moving overload and leaves the record intact for the update that
    // follows.
    EXPECT_EQ(error, ErrorOf([&] { compiler.AddDataRecord("substrings", DataRecord(record)); }));
    EXPECT_EQ(error, ErrorOf([&] { compiler.UpdateDataRecord("substrings", record); }));
    const EngineParts parts = compiler.TakeEngineParts();
    for (const std::string& name : names) {
      const auto provider = parts.analyser->GetDataProviders()->GetProvider("substrings", name);
      // Nothing may have been stored before the error, so a lookup under each check name must give
      // the null provider. It is an object of its own, which is why the test casts instead of
      // comparing with nullptr.
      EXPECT_NE(nullptr, dynamic_cast<data_providers::NullDataProvider*>(provider.get())) << name;
    }
  }
}

TEST(EngineCompilerTest, TemplatesAndMapEntriesGoToTheSettings) {
  auto tracer = std::make_shared<RecordingTracer>();
  EngineCompiler compiler(tracer);

  // A default template has an empty name, which the settings refuse.
  TemplateInfo unnamed;
  EXPECT_EQ("'Name' parameter cannot to be empty", ErrorOf([&] { compiler.AddTemplate(unnamed); }));
  TemplateInfo named;
  named.name = "kept by the caller";
  compiler.AddTemplate(named);  // the copying form leaves the caller's template alone
  EXPECT_EQ("kept by the caller", named.name);

  compiler.AddMapEntry("lowercase", {"A", "a"});
  compiler.AddMapEntry("unspoofing", {"0", "o"});
  compiler.AddMapEntry("uppercase", {"a", "A"});
  // The whole trace is compared, so this also shows that the two known maps and the named template
  // went in without a line.
  EXPECT_THAT(tracer->Lines(),
              ElementsAre(TracedLine{500, "Skipping unknown map with name 'uppercase'"}));
}

TEST(EngineCompilerTest, RulesAreTracedOnArrivalAndListedInFileOrder) {
  // Long enough to show that a traced line is cut while the stored rule is not.
  const std::string longName(600, 'n');
  Json::Value description;
  // The assignment returns the member inside the description, so the appends below change the set
  // that is loaded.
  Json::Value& rules = description["rules"] = RuleFile();
  rules["rules"].append(RuleV1("r1", {"matchTrustedDomain"}));
  rules["rules"].append(RuleV1("r2", {"matchTrustedUrl", "matchHtmlByHash"}));
  // Index 1 is "r2", the one rule with attributes that differ from the defaults; "o" takes an
  // array and "p" a single text.
  rules["rules"][1]["w"] = 1;
  rules["rules"][1]["s"] = 1;
  rules["rules"][1]["o"].append("bank");
  rules["rules"][1]["p"] = "kit7";
  rules["rules"].append(RuleV1("r3", {"matchNodeTemplate"}));
  rules["rules_v2"].append(RuleV2(longName, Builtin("matchTrustedUrl")));

  auto tracer = std::make_shared<RecordingTracer>();
  EngineCompiler traced(tracer);
  Load(description, traced, tracer);
  // In the traced line the name takes 511 characters, 508 letters and three dots, whereas the rule
  // list further down must hold the full 600.
  EXPECT_THAT(LinesAt(*tracer, 800),
              ElementsAre(TracedLine{800, "Adding rule r1"}, TracedLine{800, "Adding rule r2"},
                          TracedLine{800, "Adding rule r3"},
                          TracedLine{800, "Adding rule-v2 " + longName.substr(0, 508) + "..."}));

  // The same set is loaded without a tracer, because tracing must not affect what is stored.
  EngineCompiler untraced(nullptr);
  Load(description, untraced);
  for (EngineCompiler* compiler : {&traced, &untraced}) {
    const EngineParts parts = compiler->TakeEngineParts();
    ASSERT_EQ(3u, parts.rules->size());
    const std::vector<std::vector<std::string>> matches = {
        {"matchTrustedDomain"}, {"matchTrustedUrl", "matchHtmlByHash"}, {"matchNodeTemplate"}};
    for (size_t i = 0; i < 3; ++i) {
      // The rule at index i is named "r" with i + 1, so this checks the file order as well as the
      // names.
      EXPECT_EQ("r" + std::to_string(i + 1), (*parts.rules)[i].name);
      EXPECT_EQ(matches[i], (*parts.rules)[i].matches);
    }
    const RuleInfo& r2 = (*parts.rules)[1];
    EXPECT_EQ(Color::White, r2.color);
    EXPECT_EQ(Volume::Silent, r2.volume);
    const ExtraFieldList fields = {{ExtraFieldID::organizations, {"bank"}},
                                   {ExtraFieldID::phishkit, {"kit7"}}};
    EXPECT_EQ(fields, r2.extraFields);
    EXPECT_EQ(Color::Black, (*parts.rules)[0].color);
    EXPECT_EQ(Volume::Loud, (*parts.rules)[0].volume);
    ASSERT_EQ(1u, parts.rulesV2->size());
    EXPECT_EQ(longName, (*parts.rulesV2)[0].name);
  }
}

TEST(EngineCompilerTest, TheCopyingRuleFormAddsACopy) {
  auto tracer = std::make_shared<RecordingTracer>();
  EngineCompiler compiler(tracer);
  RuleRecord rule;
  rule.name = "copied";
  rule.matches = {"matchTrustedUrl"};
  // The rule is a named object, so the copying overload is chosen and the caller can go on using
  // it.
  compiler.AddRule(rule);
  EXPECT_EQ("copied", rule.name);
  EXPECT_THAT(tracer->Lines(), ElementsAre(TracedLine{800, "Adding rule copied"}));
  const EngineParts parts = compiler.TakeEngineParts();
  ASSERT_EQ(1u, parts.rules->size());
  // Compared with the caller's own list, which would be empty if its matches had been moved out.
  EXPECT_EQ(rule.matches, parts.rules->at(0).matches);
}

TEST(EngineCompilerTest, V2RulesKeepTheirAttributesAndTreesConvertByTheDeoptimiseFlag) {
  Json::Value description;
  description["rules"] = RuleFile();
  Json::Value& rules = description["rules"]["rules_v2"];
  // The Or sits below the And, so the test sees whether the flag reaches child nodes and not only
  // the root.
  rules.append(RuleV2("plain", And(Builtin("matchTrustedUrl"),
                                   Or(Builtin("matchTrustedDomain"), Builtin("matchHtmlByHash")))));
  Json::Value sampled =
      RuleV2("sampled", Or(Builtin("matchTrustedUrl"), Builtin("matchNodeTemplate")));
  // The optional keys are set to values other than the defaults, so a key that got lost would show
  // up. The rule "plain" sets none of them and must keep the defaults.
  sampled["s"] = 1;
  sampled["c"] = 0.25;
  sampled["r"] = 1;
  sampled["e"] = "1";
  sampled["w"] = 1;
  sampled["d"].append("cards");
  rules.append(sampled);

  struct Case {
    bool deoptimize;
    std::type_index plainRoot, plainRight, sampledRoot;
  };
  // The flag picks between two families of operator classes for the same tree. std::type_index
  // makes the expected class a value that can be kept in a table.
  const Case cases[] = {
      {false, typeid(logical_ast::OperatorAnd), typeid(logical_ast::OperatorOr),
       typeid(logical_ast::OperatorOr)},
      {true, typeid(logical_ast::deoptimized::OperatorAnd),
       typeid(logical_ast::deoptimized::OperatorOr), typeid(logical_ast::deoptimized::OperatorOr)},
  };
  for (const Case& c : cases) {
    EngineCompiler compiler(c.deoptimize, nullptr);
    Load(description, compiler);
    const EngineParts parts = compiler.TakeEngineParts();
    ASSERT_EQ(2u, parts.rulesV2->size());
    const RuleInfoV2& plain = (*parts.rulesV2)[0];
    const RuleInfoV2& rate = (*parts.rulesV2)[1];

    EXPECT_EQ("plain", plain.name);
    // typeid looks at the object behind the pointer and so gives the class chosen during
    // conversion, not the declared base.
    EXPECT_EQ(std::type_index(typeid(*plain.tree)), c.plainRoot) << c.deoptimize;
    // Both families share this interface for their operands. A root that is not a binary operator
    // makes the cast throw and the test fail.
    const auto& root = dynamic_cast<const logical_ast::IOperatorBinary&>(*plain.tree);
    EXPECT_EQ(std::type_index(typeid(*root.right)), c.plainRight) << c.deoptimize;
    EXPECT_EQ(Color::Black, plain.color);
    EXPECT_EQ(Volume::Loud, plain.volume);
    EXPECT_EQ(Priority::Normal, plain.priority);
    // Without "c" there is no rate at all, which is different from a rate of 0.
    EXPECT_FALSE(plain.sampleRate.has_value());
    EXPECT_TRUE(plain.sampleDataTypes.none());
    EXPECT_TRUE(plain.extraFields.empty());

    EXPECT_EQ("sampled", rate.name);
    EXPECT_EQ(std::type_index(typeid(*rate.tree)), c.sampledRoot) << c.deoptimize;
    EXPECT_EQ(Color::White, rate.color);
    EXPECT_EQ(Volume::Silent, rate.volume);
    EXPECT_EQ(Priority::High, rate.priority);
    EXPECT_EQ(std::optional<double>(0.25), rate.sampleRate);
    EXPECT_TRUE(rate.sampleDataTypes.test(0));
    EXPECT_EQ((ExtraFieldList{{ExtraFieldID::stolen_data_types, {"cards"}}}), rate.extraFields);
  }
  // The constructor without the flag must act like the one given false.
  EngineCompiler oneArgument(nullptr);
  Load(description, oneArgument);
  EXPECT_EQ(std::type_index(typeid(logical_ast::OperatorAnd)),
            std::type_index(typeid(*oneArgument.TakeEngineParts().rulesV2->at(0).tree)));
}

// A node kind that the conversion does not know.
class UnknownNode : public Node {
 public:
  // The number given to the base class comes back in the message "Unsupported node type: 3".
  UnknownNode() : Node(3) {}
  Json::Value GetSelf() const override { return Json::Value(); }
};

TEST(EngineCompilerTest, ConversionErrorsLeaveTakeEngineParts) {
  struct Case {
    std::unique_ptr<Node> tree;
    const char* error;
  };
  // Filled by push_back because the rows own their trees, and an initializer list would have to
  // copy them.
  std::vector<Case> cases;
  cases.push_back({std::make_unique<UnknownNode>(), "Unsupported node type: 3"});
  // A binary operator needs two operands and gets one, so the count of 1 ends up in the message.
  auto lonelyAnd = std::make_unique<OperatorAnd>();
  lonelyAnd->subnodes.push_back(std::make_unique<FeatureBuiltin>());
  cases.push_back({std::move(lonelyAnd), "Incorrect subnodes count: 1"});
  auto builtin = std::make_unique<PLBuiltin>();
  builtin->input = "BUILTIN.ICON";
  cases.push_back({std::move(builtin), "PLBuiltin: unknown entity: BUILTIN.ICON"});
  for (Case& c : cases) {
    EngineCompiler compiler(nullptr);
    RuleRecordV2 good;
    good.name = "good";
    good.tree = std::make_unique<FeatureBuiltin>();
    // A valid rule goes first, to show that one bad tree fails the whole take even when an earlier
    // rule converts.
    compiler.AddRuleV2(std::move(good));
    RuleRecordV2 bad;
    bad.name = "bad";
    bad.tree = std::move(c.tree);
    // Adding accepts the tree unseen; the error appears only when the parts are taken and the
    // trees are converted.
    compiler.AddRuleV2(std::move(bad));
    EXPECT_EQ(c.error, ErrorOf([&] { compiler.TakeEngineParts(); }));
  }
}

TEST(EngineCompilerTest, TakeEnginePartsEmptiesTheCompiler) {
  EngineCompiler compiler(nullptr);
  compiler.AddRule(RuleRecord{"r1", 1, Color::Black, Volume::Loud, {}, {"matchTrustedUrl"}});
  EngineCompiler empty(nullptr);
  // The unused compiler goes through the same checks: its lists are empty, but the pointers to
  // them are not null.
  for (EngineCompiler* each : {&compiler, &empty}) {
    const EngineParts parts = each->TakeEngineParts();
    ASSERT_NE(nullptr, parts.analyser);
    ASSERT_NE(nullptr, parts.rules);
    ASSERT_NE(nullptr, parts.rulesV2);
    EXPECT_EQ(each == &compiler ? 1u : 0u, parts.rules->size());
    EXPECT_TRUE(parts.rulesV2->empty());
    // The first take hands the settings over, so a second one finds none and throws, whether or
    // not there were rules.
    EXPECT_EQ("settings.get() == nullptr", ErrorOf([&] { each->TakeEngineParts(); }));
  }
}

TEST(EngineCompilerTest, TriggeredRulesStayUntilTaken) {
  EngineCompiler compiler(nullptr);
  RuleSamples first{"r1", {{SampleKind::Positive, "a.html"}}};
  compiler.AddTriggeredRule(first);
  compiler.AddTriggeredRule(RuleSamples{"r2", {}});
  // Taking the parts in between must leave the triggered rules alone, as they are kept apart from
  // the settings.
  compiler.TakeEngineParts();
  const std::vector<RuleSamples> taken = compiler.TakeTriggeredRules();
  ASSERT_EQ(2u, taken.size());
  EXPECT_EQ("r1", taken[0].ruleName);
  EXPECT_EQ("a.html", taken[0].samples.at(0).path);
  EXPECT_EQ("r2", taken[1].ruleName);
  // A second take gives an empty list and no error, unlike a second take of the engine parts.
  EXPECT_TRUE(compiler.TakeTriggeredRules().empty());
}

// --- A whole set through the reader ---

const char kTemplateHtml[] =
    "<html><head><title>Sign in</title></head><body><form><input "
    "name=\"user\"><input name=\"pass\"></form></body></html>";
// Contains "your" and "password" but not "login", and is not equal to "exact page", so of the four
// items of the provider "substrings" only the two include items can match.
const char kLoginPage[] = "<html><body>\nEnter your password here\n</body></html>";

Json::Value WholeSet() {
  Json::Value description;
  Json::Value& rules = description["rules"] = RuleFile(DatabaseInfo{8, 1700000000, "c0ffee"});
  // Made from the same HTML that the test later presents as a page, so the structure of that page
  // fits the template.
  WriteTemplate(rules, analysis::NodeTemplate::FromHtml(kTemplateHtml).ToTemplateInfo("sign-in"));
  WriteMap(rules, "lowercase", {{"A", "a"}, {"B", "b"}});
  WriteMap(rules, "unspoofing", {{"0", "o"}});
  // A name that the settings do not know, put in to produce the skip line at level 500.
  WriteMap(rules, "strange", {{"x", "y"}});
  rules["rules"].append(RuleV1("trusted", {"matchTrustedDomain"}));
  rules["rules"][0]["w"] = 1;
  rules["rules"].append(RuleV1("substrings", {"matchHasSubstringsNormalized"}));
  // Its feature looks for "verify" in the page URL, so the result depends on the address and not
  // on the page text.
  Json::Value sampled = RuleV2("sampled", UrlIncludes("url_words"));
  sampled["s"] = 1;
  sampled["c"] = 0.5;
  sampled["r"] = 1;
  sampled["e"] = "1";
  rules["rules_v2"].append(sampled);
  Json::Value white = RuleV2("white", Builtin("matchTrustedUrl"));
  white["w"] = 1;
  rules["rules_v2"].append(white);

  Json::Value psl = Item("com", 3);
  psl["fields"]["organizations"].append("PSL");
  // Check 2 together with max_errors "1" makes this an inexact search that tolerates one differing
  // letter.
  Json::Value fuzzy = Item("paypal", 2);
  fuzzy["fields"]["max_errors"] = "1";
  description["providers"].append(Provider("trusted_domains", {psl, Item("bank.example", 3)}));
  // Three different checks under one name lead to three separate providers, and "your" is the
  // silent one among the items.
  description["providers"].append(Provider(
      "substrings",
      {Item("password", 2), Item("your", 2, true), Item(".*login.*", 1), Item("exact page", 0)}));
  description["providers"].append(Provider("brands", {fuzzy}));
  description["providers"].append(Provider("url_words", {Item("verify", 2)}));
  description["hashes"].append(HashEntry(kHtmlHash, kNormalizedHash, false));
  return description;
}

TEST(EngineCompilerTest, AWholeSetLoadsIntoAWorkingEngine) {
  auto tracer = std::make_shared<RecordingTracer>();
  EngineCompiler compiler(tracer);
  Load(WholeSet(), compiler, tracer);
  EXPECT_EQ("c0ffee", compiler.GetDatabaseInfo().commit);
  EXPECT_THAT(LinesAt(*tracer, 500),
              ElementsAre(TracedLine{500, "Skipping unknown map with name 'strange'"}));
  const EngineParts parts = compiler.TakeEngineParts();
  ASSERT_EQ(2u, parts.rules->size());
  ASSERT_EQ(2u, parts.rulesV2->size());

  SessionResources resources;
  // The host lies below the trusted domain bank.example, which is enough for the match.
  const auto trusted = web_testing::MakeExtractor("https://login.bank.example/", kLoginPage);
  EXPECT_TRUE(parts.analyser->MatchFeature(trusted, &resources, "matchTrustedDomain").positive);
  // This host is not trusted, but it contains the word that the rule "sampled" looks for.
  const auto other = web_testing::MakeExtractor("https://verify.other.example/", kLoginPage);
  EXPECT_FALSE(parts.analyser->MatchFeature(other, &resources, "matchTrustedDomain").positive);

  const analysis::MatchResult substrings =
      parts.analyser->MatchFeature(other, &resources, "matchHasSubstringsNormalized");
  EXPECT_TRUE(substrings.positive);
  std::vector<std::string> values;
  for (const IDataProvider::Item& item : substrings.items) values.push_back(item.value);
  // Compared without regard to order, since only the set of matching items matters here. The
  // silent item "your" is reported too.
  EXPECT_THAT(values, ::testing::UnorderedElementsAre("password", "your"));

  const auto form = web_testing::MakeExtractor("https://other.example/", kTemplateHtml);
  const analysis::MatchResults results = parts.analyser->Match(form, &resources, nullptr);
  // The result is keyed by the name the template was given in the set.
  ASSERT_EQ(1u, results.count("sign-in"));
  EXPECT_TRUE(results.at("sign-in").positive);

  // The digest reached its provider.
  EXPECT_THAT(Found(parts, "html_hashes", "equal", Bytes(kHtmlHash)),
              ElementsAre("<digest> {bank;} {kit7;}"));
  // The fuzzy item, with the "lowercase" map applied to the looked-up text.
  EXPECT_THAT(Found(parts, "brands", "include", "log in to pAypol"), ElementsAre("paypal {1;}"));

  // The V2 rule's custom feature reads the analyser's providers.
  analysis::AnalyserRulesV2 rulesV2(std::make_shared<SessionResources>(), nullptr);
  const RuleInfoV2& sampled = parts.rulesV2->at(0);
  // The address of the first page contains "verify" and gives the state 1; the second page has the
  // address other.example, without the word, and gives 0.
  EXPECT_EQ(1u, rulesV2.CheckRule(sampled, results, nullptr, other, false).state);
  EXPECT_EQ(0u, rulesV2.CheckRule(sampled, results, nullptr, form, false).state);
  EXPECT_EQ(std::optional<double>(0.5), sampled.sampleRate);
}

TEST(EngineCompilerTest, ARecordThatFailsEndsTheLoad) {
  // What the settings took before the failure goes away with the compiler.
  struct Case {
    Json::Value item;
    std::string error;
    bool wholeText;  // else the start of the text
  };
  // The rows fail for different reasons: a pattern that does not compile, a key that is too long,
  // and a check without a name. 65535 is the longest text that the two length bytes in the file
  // can express, so the error comes from storing the item and not from reading it.
  const Case cases[] = {
      {Item("(unclosed", 1), "Regex error: ", false},
      {Item(std::string(65535, 'k'), 2), "Key is too long.", true},
      {Item("abc", 4), "Incorrect data check type: 4", true},
  };
  for (const Case& c : cases) {
    Json::Value description = WholeSet();
    // The failing item stands between two good ones, so the test can see on which side of it the
    // load ended. The provider is added last, after the data of the whole set.
    description["providers"].append(Provider("late", {Item("first", 2), c.item, Item("last", 2)}));
    EngineCompiler compiler(nullptr);
    const std::string error = ErrorOf([&] { Load(description, compiler); });
    // The end of a pattern error is not fixed by the test, so that row compares only as many
    // characters as it expects.
    EXPECT_EQ(c.error, c.wholeText ? error : error.substr(0, c.error.size()));
    // The load stopped at the failing record.
    const EngineParts parts = compiler.TakeEngineParts();
    // The compiler is still usable after the exception: the item before the failure is found, and
    // the one after it was not added.
    EXPECT_THAT(Found(parts, "late", "include", "first"), ElementsAre("first"));
    EXPECT_TRUE(Found(parts, "late", "include", "last").empty());
  }
}

}  // namespace
}  // namespace compiler
}  // namespace phishing
