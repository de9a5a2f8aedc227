// A database set built in memory, loaded through the reader and the engine compiler, checks
// fixture pages through the engine factory with the real analysers.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/check_result.h"
#include "engine/compiler/database_reader.h"
#include "engine/compiler/engine_compiler.h"
#include "engine/compiler/memory_file_input.h"
#include "engine/mardel_session_factory.h"
#include "testing/web_analysis/extractor_builder.h"
#include "tools/database_builder/database_builder.h"

namespace phishing {
namespace {

Json::Value Item(const std::string& value, int check, bool silent = false,
                 Json::Value fields = Json::Value()) {
  Json::Value item;
  item["value"] = value;
  item["check"] = check;
  item["silent"] = silent;
  if (!fields.isNull()) item["fields"] = fields;
  return item;
}

Json::Value RuleV1(const std::string& name, const std::string& match, int color, int volume) {
  Json::Value rule;
  rule["n"] = name;
  rule["v"] = 1;
  rule["w"] = color;
  rule["s"] = volume;
  rule["m"].append(match);
  return rule;
}

std::shared_ptr<MardelSessionFactory> LoadEngine() {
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

std::string KitWords() {
  std::string words;
  for (int i = 0; i < 16; ++i) words += "kitword" + std::to_string(i) + "; ";
  return words;
}

TEST(EngineEndToEndTest, FixturePagesGetTheirVerdicts) {
  const auto factory = LoadEngine();
  EXPECT_EQ(factory->GetDatabaseInfo().commit, "fixture");
  struct Case {
    const char* url;
    std::string body;
    const char* contentType;
    Verdict verdict;
  };
  const Case cases[] = {
      {"https://shop.example/", "<html><body><p>welcome</p></body></html>", "text/html", CLEAN},
      {"https://evil.example/", "<html><body><p>please verify your account</p></body></html>",
       "text/html", PHISHING},
      {"https://www.bank.example/", "<html><body><p>verify your account</p></body></html>",
       "text/html", WHITELISTED},
      {"https://evil.example/", "<html><body>" + KitWords() + "</body></html>", "text/html",
       SUSPICIOUS},
      {"https://evil.example/", "<html><body>quietly watched</body></html>", "text/html", SILENT},
      {"https://evil.example/", "just some text", "text/plain", UNSUPPORTED},
  };
  for (const Case& c : cases) {
    auto session = factory->CreateSession(p2p::MakeP2PSenderStub());
    const auto page = web_testing::MakeExtractor(c.url, c.body, c.contentType);
    const CheckResult result = session->Check(page, Normal);
    EXPECT_EQ(result.verdict, c.verdict)
        << c.url << " " << c.body << ": " << VerdictToString(result.verdict);
  }
}

}  // namespace
}  // namespace phishing
