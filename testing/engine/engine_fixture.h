// Test support: an engine loaded from a small database set built in memory (trusted and
// suffix domains, include substrings with phishing-kit fields, a silent substring, a phishing
// and a whitelisting V1 rule, three phishing V2 rules over providers of their own), with the
// page bodies that reach each verdict. One thread.
#ifndef TESTING_ENGINE_ENGINE_FIXTURE_H_
#define TESTING_ENGINE_ENGINE_FIXTURE_H_

#include <json/json.h>

#include <memory>
#include <string>
#include <utility>

#include "engine/compiler/database_reader.h"
#include "engine/compiler/engine_compiler.h"
#include "engine/compiler/memory_file_input.h"
#include "engine/mardel_session_factory.h"
#include "tools/database_builder/database_builder.h"

namespace phishing {
namespace testing {

inline Json::Value Item(const std::string& value, int check, bool silent = false,
                        Json::Value fields = Json::Value()) {
  Json::Value item;
  item["value"] = value;
  item["check"] = check;
  item["silent"] = silent;
  if (!fields.isNull()) item["fields"] = fields;
  return item;
}

inline Json::Value RuleV1(const std::string& name, const std::string& match, int color,
                          int volume) {
  Json::Value rule;
  rule["n"] = name;
  rule["v"] = 1;
  rule["w"] = color;
  rule["s"] = volume;
  rule["m"].append(match);
  return rule;
}

// A V2 custom feature: `provider` looked up under "include" in the page's HTML text.
inline Json::Value IncludeFeature(const std::string& name, const std::string& provider) {
  Json::Value node;
  node["self"]["type"] = "FeatureCustom";
  node["self"]["nameFeature"] = name;
  node["self"]["checks"].append("include");
  node["self"]["nameParameters"] = provider;
  node["self"]["inputItemNames"].append("html");
  return node;
}

inline Json::Value AndNode(Json::Value left, Json::Value right) {
  Json::Value node;
  node["self"]["type"] = "OperatorAnd";
  node["subnodes"].append(std::move(left));
  node["subnodes"].append(std::move(right));
  return node;
}

// A loud phishing V2 rule over `tree`.
inline Json::Value RuleV2(const std::string& name, const Json::Value& tree) {
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  Json::Value rule;
  rule["n"] = name;
  rule["v"] = 1;
  rule["w"] = 0;
  rule["s"] = 0;
  rule["m"] = Json::writeString(writer, tree);
  return rule;
}

// An engine over the database set that `description` describes (the database builder's JSON
// form), with a roulette that always wins and the cloud's stub.
inline std::shared_ptr<MardelSessionFactory> LoadEngine(const Json::Value& description) {
  const auto set = database_builder::BuildDatabaseSet(description);
  compiler::EngineCompiler engineCompiler(nullptr);
  compiler::DatabaseReader reader(std::make_unique<compiler::MemoryFileInput>(set.rule),
                                  std::make_unique<compiler::MemoryFileInput>(set.hash),
                                  std::make_unique<compiler::MemoryFileInput>(set.data), nullptr);
  reader.Load(engineCompiler);
  const compiler::EngineParts parts = engineCompiler.TakeEngineParts();

  return std::make_shared<MardelSessionFactory>(
      parts.analyser, parts.rules, parts.rulesV2, engineCompiler.GetDatabaseInfo(),
      MakeAlwaysWinRoulette(), rms::MakeRecordManagementServiceStub(), nullptr);
}

inline std::shared_ptr<MardelSessionFactory> LoadFixtureEngine() {
  Json::Value description;
  Json::Value& rules = description["rules"];
  rules["db_version"] = 1;
  rules["db_timestamp"] = 1700000000;
  rules["db_commit"] = "fixture";
  rules["templates"] = Json::Value(Json::arrayValue);
  rules["rules"].append(RuleV1("phish", "matchHasSubstringsNormalized", 0, 0));
  rules["rules"].append(RuleV1("white", "matchTrustedDomain", 1, 0));
  Json::Value substrings;
  substrings["name"] = "substrings";
  substrings["items"].append(Item("verify your account", 2));
  // Sixteen phishing kits, one per matched text, make a phishing page suspicious.
  for (int i = 0; i < 16; ++i) {
    Json::Value kit;
    kit["phishkit"] = "kit" + std::to_string(i);
    substrings["items"].append(Item("kitword" + std::to_string(i) + ";", 2, false, kit));
  }
  substrings["items"].append(Item("quietly watched", 2, true));
  Json::Value trusted;
  trusted["name"] = "trusted_domains";
  trusted["items"].append(Item("bank.example", 3));
  Json::Value suffix;
  suffix["organizations"].append("PSL");
  trusted["items"].append(Item("example", 3, false, suffix));
  description["providers"].append(substrings);
  description["providers"].append(trusted);

  // V2 rules, in this order: the sixteen kit texts (one phishing kit each) with a text that is
  // on no page, a card text alone, the kit texts with a fee text.
  Json::Value kits;
  kits["name"] = "v2_kits";
  for (int i = 0; i < 16; ++i) {
    Json::Value kit;
    kit["phishkit"] = "v2kit" + std::to_string(i);
    kits["items"].append(Item("v2kit" + std::to_string(i) + "|", 2, false, kit));
  }
  description["providers"].append(kits);
  for (const auto& [provider, text] :
       {std::pair<const char*, const char*>{"v2_never", "on no fixture page"},
        {"v2_card", "confirm your card"},
        {"v2_fee", "wire the fee"}}) {
    Json::Value texts;
    texts["name"] = provider;
    texts["items"].append(Item(text, 2));
    description["providers"].append(texts);
  }
  rules["rules_v2"].append(RuleV2("v2_kits_unfired", AndNode(IncludeFeature("kits", "v2_kits"),
                                                             IncludeFeature("never", "v2_never"))));
  rules["rules_v2"].append(RuleV2("v2_card", IncludeFeature("card", "v2_card")));
  rules["rules_v2"].append(RuleV2(
      "v2_kits_fee", AndNode(IncludeFeature("kits", "v2_kits"), IncludeFeature("fee", "v2_fee"))));

  return LoadEngine(description);
}

// The body text that matches all sixteen kit substrings.
inline std::string KitWords() {
  std::string words;
  for (int i = 0; i < 16; ++i) words += "kitword" + std::to_string(i) + "; ";
  return words;
}

// The body text that matches all sixteen kit texts of the V2 rules.
inline std::string V2KitWords() {
  std::string words;
  for (int i = 0; i < 16; ++i) words += "v2kit" + std::to_string(i) + "| ";
  return words;
}

}  // namespace testing
}  // namespace phishing

#endif  // TESTING_ENGINE_ENGINE_FIXTURE_H_
