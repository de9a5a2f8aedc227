// Test support: an engine loaded from a small database set built in memory (trusted and
// suffix domains, include substrings with phishing-kit fields, a silent substring, a phishing
// and a whitelisting V1 rule), with the page bodies that reach each verdict. One thread.
#ifndef TESTING_ENGINE_ENGINE_FIXTURE_H_
#define TESTING_ENGINE_ENGINE_FIXTURE_H_

#include <json/json.h>

#include <memory>
#include <string>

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

  return LoadEngine(description);
}

// The body text that matches all sixteen kit substrings.
inline std::string KitWords() {
  std::string words;
  for (int i = 0; i < 16; ++i) words += "kitword" + std::to_string(i) + "; ";
  return words;
}

}  // namespace testing
}  // namespace phishing

#endif  // TESTING_ENGINE_ENGINE_FIXTURE_H_
