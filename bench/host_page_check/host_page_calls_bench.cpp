// What the module's check through the host API costs beyond the engine's own check: per page of
// the real-page corpus (corpus_pages.h), the check through the built module and the fake host
// (host_page_fixture.h) and the whole check of a fresh page with the engine linked in (the last
// line of host_page_stages_bench: extractor, engine session, check, statistics JSON, teardown),
// both timed interleaved with a bare gumbo parse of the same bytes (thread CPU time, medians of
// five). Printed for each set: the median, over the pages, of each check / bare parse and of
// their difference (all pages, and the pages under 10 KB), the ratio of the sums over the pages
// (what host_page_stages_bench prints), then the host calls one by one (steady clock around
// each call), as medians over the pages of multiples of one bare parse. With
// MARDEL_BENCH_MODULE_B naming another build of the module, that module's check is timed
// beside them on the same pages (its median and its difference to the first module's): a
// paired before-and-after figure. MARDEL_CALLS_PER_PAGE set: one line a page on standard
// error (bytes, module and linked ratios, the five calls, seconds of one bare parse).
//   host_page_calls_bench [a|realistic]            both sets, or the one named
//   host_page_calls_bench a|realistic profile      untimed checks for callgrind (module; or
//                                                  profile-linked: the linked engine)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/host_page_check/bench_sets.h"
#include "bench/host_page_check/corpus_pages.h"
#include "bench/host_page_check/host_page_fixture.h"
#include "bench/host_page_check/linked_engine.h"
#include "engine/check_mode.h"
#include "engine/p2p_sender.h"
#include "web_analysis/web_data_extractor.h"

namespace {

using host_bench::HostPageCheck;

// The linked engine's whole check of a fresh page, as host_page_stages_bench times it.
__attribute__((noinline)) size_t LinkedCheck(const host_bench::LinkedEngine& engine,
                                             const std::string& body) {
  auto page = std::make_shared<web_analysis::WebDataExtractor>(host_bench::kPageUrl, body,
                                                               "text/html", nullptr, nullptr);
  const auto session = engine.factory->CreateSession(phishing::p2p::MakeP2PSenderStub());
  const phishing::CheckResult result = session->Check(page, phishing::StopOnWhitelisted);
  return host_bench::VerdictJsonSize(engine, result, page);
}

struct Column {
  const char* name;
  std::vector<double> ratios;
};

void PrintColumn(const Column& column, const std::vector<size_t>& sizes) {
  const host_bench::RatioSummary summary = host_bench::Summarise(column.ratios, sizes);
  std::printf("  %-44s median %7.4f  (under 10 KB %7.4f)\n", column.name, summary.median,
              summary.smallMedian);
}

void PrintSet(const char* name, const database_builder::DatabaseSet& set) {
  const HostPageCheck check(set);
  const host_bench::LinkedEngine engine = host_bench::LoadLinkedEngine(set);
  const char* pathB = std::getenv("MARDEL_BENCH_MODULE_B");
  const std::unique_ptr<HostPageCheck> checkB =
      pathB != nullptr ? std::make_unique<HostPageCheck>(set, pathB) : nullptr;
  Column moduleB{"module B check / bare parse", {}};
  Column gapB{"module B less module", {}};
  Column module{"module check / bare parse", {}};
  Column linked{"linked whole check / bare parse", {}};
  Column gap{"module less linked", {}};
  Column calls[] = {{"  CreateSessionWithHeaders", {}},
                    {"  AppendHtml (all chunks)", {}},
                    {"  GetVerdict", {}},
                    {"  GetHeuristicVerdictInfo", {}},
                    {"  Release", {}}};
  std::vector<size_t> sizes;
  double moduleSum = 0, linkedSum = 0, bareSum = 0;
  for (const host_bench::CorpusPage& page : host_bench::CorpusPages()) {
    check.CheckPage(page.text);  // warm
    LinkedCheck(engine, page.text);
    auto bare = [&] { host_bench::BareParse(page.text); };
    const int runs = host_bench::RunsPerSample(bare);
    const host_bench::PairedMedians m = host_bench::InterleavedMedians(
        [&] { benchmark::DoNotOptimize(check.CheckPage(page.text)); }, bare, runs);
    const host_bench::PairedMedians l = host_bench::InterleavedMedians(
        [&] { benchmark::DoNotOptimize(LinkedCheck(engine, page.text)); }, bare, runs);
    module.ratios.push_back(m.subject / m.baseline);
    linked.ratios.push_back(l.subject / l.baseline);
    gap.ratios.push_back(module.ratios.back() - linked.ratios.back());
    if (checkB) {
      checkB->CheckPage(page.text);  // warm
      const host_bench::PairedMedians b = host_bench::InterleavedMedians(
          [&] { benchmark::DoNotOptimize(checkB->CheckPage(page.text)); }, bare, runs);
      moduleB.ratios.push_back(b.subject / b.baseline);
      gapB.ratios.push_back(moduleB.ratios.back() - module.ratios.back());
    }
    moduleSum += m.subject;
    linkedSum += l.subject;
    bareSum += (m.baseline + l.baseline) / 2;
    // The calls one by one, against the bare parse's CPU time of one run.
    const double bareOnce = (m.baseline + l.baseline) / 2 / runs;
    std::vector<HostPageCheck::CallSeconds> samples(host_bench::kSamples);
    for (HostPageCheck::CallSeconds& sample : samples) {
      for (int i = 0; i < runs; ++i) check.CheckPageTimed(page.text, sample);
    }
    auto median = [&](double HostPageCheck::CallSeconds::*field) {
      std::vector<double> values;
      for (const HostPageCheck::CallSeconds& sample : samples) values.push_back(sample.*field);
      return host_bench::Median(values) / runs / bareOnce;
    };
    calls[0].ratios.push_back(median(&HostPageCheck::CallSeconds::create));
    calls[1].ratios.push_back(median(&HostPageCheck::CallSeconds::append));
    calls[2].ratios.push_back(median(&HostPageCheck::CallSeconds::verdict));
    calls[3].ratios.push_back(median(&HostPageCheck::CallSeconds::info));
    calls[4].ratios.push_back(median(&HostPageCheck::CallSeconds::release));
    sizes.push_back(page.text.size());
    if (std::getenv("MARDEL_CALLS_PER_PAGE") != nullptr) {
      std::fprintf(stderr, "%zu %.4f %.4f %.6f %.6f %.6f %.6f %.6f %g\n", page.text.size(),
                   module.ratios.back(), linked.ratios.back(), calls[0].ratios.back(),
                   calls[1].ratios.back(), calls[2].ratios.back(), calls[3].ratios.back(),
                   calls[4].ratios.back(), bareOnce);
    }
  }
  std::printf("%s: %zu pages\n", name, sizes.size());
  PrintColumn(module, sizes);
  PrintColumn(linked, sizes);
  PrintColumn(gap, sizes);
  if (checkB) {
    PrintColumn(moduleB, sizes);
    PrintColumn(gapB, sizes);
  }
  std::printf("  sums over the pages: module %.4f, linked %.4f (of the bare parse)\n",
              moduleSum / bareSum, linkedSum / bareSum);
  std::printf("  the module's host calls, each as a multiple of one bare parse:\n");
  for (const Column& column : calls) PrintColumn(column, sizes);
  std::fflush(stdout);
}

// For instruction counts (valgrind --tool=callgrind): each page under 10 KB checked twice,
// untimed, through the module or (`linked`) with the linked engine.
void ProfileSet(const database_builder::DatabaseSet& set, bool linked) {
  std::unique_ptr<HostPageCheck> check;
  host_bench::LinkedEngine engine;
  if (linked) {
    engine = host_bench::LoadLinkedEngine(set);
  } else {
    check = std::make_unique<HostPageCheck>(set);
  }
  for (const host_bench::CorpusPage& page : host_bench::CorpusPages()) {
    if (page.text.size() >= host_bench::kSmallPageBytes) continue;
    for (int i = 0; i < 2; ++i) {
      if (linked) {
        benchmark::DoNotOptimize(LinkedCheck(engine, page.text));
      } else {
        benchmark::DoNotOptimize(check->CheckPage(page.text));
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string only = argc > 1 ? argv[1] : "";
  if (argc > 2 && std::string(argv[2]).rfind("profile", 0) == 0) {
    ProfileSet(only == "a" ? host_bench::SampleSetA() : host_bench::RealisticSet(),
               std::string(argv[2]) == "profile-linked");
    return 0;
  }
  if (only.empty() || only == "a") PrintSet("sample set A", host_bench::SampleSetA());
  if (only.empty() || only == "realistic") PrintSet("realistic 100k", host_bench::RealisticSet());
  return 0;
}
