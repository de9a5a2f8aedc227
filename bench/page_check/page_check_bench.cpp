// The whole page check on pages of 10 KB, 1 MB and 10 MB against database sets of 1,000 and
// 100,000 substring items with 100 V1 rules. Baseline: computing the page items the check reads
// (HtmlText, Document, HtmlHash, HtmlNormalizedHash, NodeKeysText, Nodes) on the same page.
//   Check/<KiB>/<items>, PageItems/<KiB>/<items>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>
#include <string>

#include "bench/ratio_report.h"
#include "engine/mardel_session_factory.h"
#include "testing/engine/engine_fixture.h"
#include "testing/web_analysis/extractor_builder.h"
#include "web_analysis/web_data_extractor.h"

namespace {

using phishing::testing::Item;
using phishing::testing::RuleV1;

// Gives 4 to 9 lower-case letters. The output of std::mt19937 is fixed by the standard, so a
// caller's constant seed repeats the same sequence of numbers on each run.
std::string Word(std::mt19937& random) {
  std::string word(4 + random() % 6, 'a');
  for (char& c : word) c = static_cast<char>('a' + random() % 26);
  return word;
}

std::shared_ptr<phishing::MardelSessionFactory> Engine(size_t items) {
  static std::map<size_t, std::shared_ptr<phishing::MardelSessionFactory>> engines;
  // A reference into the map: the slot is null on the first call for a size, and the assignment at
  // the end fills it. Later calls return the same factory, so the costly database build is done
  // once per item count.
  auto& engine = engines[items];
  if (engine) return engine;
  std::mt19937 random(9);
  Json::Value description;
  Json::Value& rules = description["rules"];
  rules["db_version"] = 1;
  rules["templates"] = Json::Value(Json::arrayValue);
  for (int i = 0; i < 100; ++i) {
    // Odd rules use matchHasSubstringsNormalized, even ones matchTrustedDomain, 50 of each. The
    // third argument is 1 for rules 0, 10, ... 90, which are all even, so no substring rule gets
    // it.
    rules["rules"].append(RuleV1("rule" + std::to_string(i),
                                 i % 2 ? "matchHasSubstringsNormalized" : "matchTrustedDomain",
                                 i % 10 == 0 ? 1 : 0, 0));
  }
  Json::Value substrings;
  substrings["name"] = "substrings";
  for (size_t i = 0; i < items; ++i) {
    // Two words and a space make 9 to 19 bytes. Repeats are not filtered out.
    substrings["items"].append(Item(Word(random) + " " + Word(random), 2));
  }
  description["providers"].append(substrings);
  const auto set = database_builder::BuildDatabaseSet(description);
  phishing::compiler::EngineCompiler compiler(nullptr);
  phishing::compiler::DatabaseReader reader(
      std::make_unique<phishing::compiler::MemoryFileInput>(set.rule),
      std::make_unique<phishing::compiler::MemoryFileInput>(set.hash),
      std::make_unique<phishing::compiler::MemoryFileInput>(set.data), nullptr);
  // Loading fills the compiler, so it must come before the engine parts are taken from it.
  reader.Load(compiler);
  const auto parts = compiler.TakeEngineParts();
  engine = std::make_shared<phishing::MardelSessionFactory>(
      parts.analyser, parts.rules, parts.rulesV2, compiler.GetDatabaseInfo(),
      phishing::MakeRoulette(), phishing::rms::MakeRecordManagementServiceStub(), nullptr);
  return engine;
}

const std::string& Body(size_t kib) {
  static std::map<size_t, std::string> bodies;
  std::string& body = bodies[kib];
  if (body.empty()) {
    std::mt19937 random(3);
    body = "<html><head><title>Sign in</title></head><body>";
    // The size is tested before each row is added, so a body ends slightly over its target. Rows
    // are 40 to 50 bytes and the closing tags 14, so the 10 KiB page has 10,254 to 10,303 bytes.
    // With the same seed for each size, a larger page begins with the rows of a smaller one.
    while (body.size() < kib * 1024) {
      body += "<div class=\"row\"><p>" + Word(random) + " " + Word(random) + "</p></div>\n";
    }
    body += "</body></html>";
  }
  return body;
}

std::shared_ptr<web_analysis::WebDataExtractor> Page(size_t kib) {
  return web_testing::MakeExtractor("https://shop.example/login", Body(kib), "text/html");
}

void BM_Check(benchmark::State& state) {
  const auto engine = Engine(state.range(1));
  const auto session = engine->CreateSession(phishing::p2p::MakeP2PSenderStub());
  // Work done only on a session's first check stays out of the timing.
  session->Check(Page(state.range(0)), phishing::Normal);  // warm
  for (auto _ : state) {
    state.PauseTiming();
    // A new page for each iteration, so a check can't reuse what the one before computed on its
    // page. The timer is paused because building the page is not part of the check.
    const auto page = Page(state.range(0));
    state.ResumeTiming();
    benchmark::DoNotOptimize(session->Check(page, phishing::Normal).verdict);
  }
}

// The item count, range(1), is not read here. It is passed only so that each run has the same
// arguments as its BM_Check partner.
void BM_PageItems(benchmark::State& state) {
  using web_analysis::WebDataItem;
  for (auto _ : state) {
    state.PauseTiming();
    const auto page = Page(state.range(0));
    state.ResumeTiming();
    for (WebDataItem key :
         {WebDataItem::HtmlText, WebDataItem::Document, WebDataItem::HtmlHash,
          WebDataItem::HtmlNormalizedHash, WebDataItem::NodeKeysText, WebDataItem::Nodes}) {
      benchmark::DoNotOptimize(page->GetValue(key));
    }
  }
}

// Three page sizes times two item counts give six runs.
BENCHMARK(BM_Check)
    ->ArgsProduct({{10, 1024, 10240}, {1000, 100000}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageItems)
    ->ArgsProduct({{10, 1024, 10240}, {1000, 100000}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return mardel_bench::RunWithRatios(argc, argv, {{"BM_Check", "BM_PageItems"}});
}
