// The rules and fold of the page check in isolation, with the engine linked in: the check of
// an engine session (its matchers, V1 and V2 rules, fold) against the same matchers alone, over
// the real-page corpus pages under 10 KB whose items a first check has already computed, under
// the realistic set of 100,000 items and 1,000 rules (bench_sets.h). A fixed number of passes
// over the pages, so that instruction counts (perf stat) compare builds on a loaded machine.
//   Check/0      a fresh session's check of every page, once per iteration
//   Matchers/0   the matchers alone over the same pages (the check's part that is not its rules)
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/host_page_check/bench_sets.h"
#include "bench/host_page_check/corpus_pages.h"
#include "bench/host_page_check/linked_engine.h"
#include "engine/check_mode.h"
#include "engine/data_providers/session_resources.h"
#include "engine/mardel_session_factory.h"
#include "engine/p2p_sender.h"
#include "engine/stop_on_whitelisted_strategy.h"
#include "web_analysis/web_data_extractor.h"

namespace {

using PagePtr = std::shared_ptr<web_analysis::WebDataExtractor>;

struct Fixture {
  std::shared_ptr<phishing::analysis::IAnalyserMatches> analyser;
  std::shared_ptr<phishing::MardelSessionFactory> factory;
  std::vector<PagePtr> pages;
};

const Fixture& TheFixture() {
  static const Fixture fixture = [] {
    const database_builder::DatabaseSet& set = host_bench::RealisticSet();
    const host_bench::LinkedEngine engine = host_bench::LoadLinkedEngine(set);
    Fixture made;
    made.analyser = engine.analyser;
    made.factory = engine.factory;
    for (const host_bench::CorpusPage& page : host_bench::CorpusPages()) {
      if (page.text.size() >= host_bench::kSmallPageBytes) continue;
      made.pages.push_back(std::make_shared<web_analysis::WebDataExtractor>(
          host_bench::kPageUrl, page.text, "text/html", nullptr, nullptr));
      made.factory->CreateSession(phishing::p2p::MakeP2PSenderStub())
          ->Check(made.pages.back(), phishing::StopOnWhitelisted);
    }
    return made;
  }();
  return fixture;
}

void Check(benchmark::State& state) {
  const Fixture& fixture = TheFixture();
  for (auto _ : state) {
    for (const PagePtr& page : fixture.pages) {
      const auto session = fixture.factory->CreateSession(phishing::p2p::MakeP2PSenderStub());
      benchmark::DoNotOptimize(session->Check(page, phishing::StopOnWhitelisted));
    }
  }
  state.counters["pages"] = static_cast<double>(fixture.pages.size());
}

void Matchers(benchmark::State& state) {
  const Fixture& fixture = TheFixture();
  const auto resources = std::make_shared<phishing::SessionResources>();
  for (auto _ : state) {
    for (const PagePtr& page : fixture.pages) {
      benchmark::DoNotOptimize(fixture.analyser->Match(
          page, resources.get(),
          std::make_shared<phishing::analysis::StopOnWhitelistedStrategy>()));
    }
  }
}

BENCHMARK(Check)->Arg(0)->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(Matchers)->Arg(0)->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
