// The whole page check as a host runs it, through the built libmardel.so and the fake host
// (host_page_fixture.h: traffic session with a "text/html" header, 64 KiB appends, GetVerdict,
// GetHeuristicVerdictInfo, release), against a bare gumbo parse of the same bytes
// (gumbo_parse_with_options, gumbo_destroy_output), under sample set A and the realistic set of
// 100,000 items and 1,000 rules (bench_sets.h).
//
// Printed first, for each set, over the real-page corpus (corpus_pages.h: every HTML page of
// 2 KB or more under /usr/share/doc): the verdict counts, and the distribution of the per-page
// ratio check / bare parse (thread CPU time, the two taking turns, medians of five): median,
// 90th percentile, worst, and the median over the pages under 10 KB (the heap counter paused, so
// that no counting weighs on the allocations of either side). Then the peak heap of one
// check of a 10 MiB page (the sample article repeated) against the peak of its bare parse
// (every malloc of the process, above what was live before). Then the same 10 MiB page as
// Google Benchmark cases, with their ratio.
//   HostCheck/<set>/10240, BareGumbo/10240 (set 0: sample set A, 1: realistic)
// And the check of each adversarial page shape (bench/page_shapes.h) under sample set A, timed
// against the check of a flat page of the same size in the same loop: "ratio" is the shape's
// time over the flat page's (the aim is at most 3), "parsed" is 1 when the document parses the
// shape page (0: refused, its document items empty).
//   HostShape/<shape>/<KB>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/heap_counter.h"
#include "bench/host_page_check/bench_sets.h"
#include "bench/host_page_check/corpus_pages.h"
#include "bench/host_page_check/host_page_fixture.h"
#include "bench/page_shapes.h"
#include "bench/ratio_report.h"
#include "gumbo_query/document.h"

namespace {

using host_bench::HostPageCheck;

constexpr double kMiB = 1024.0 * 1024.0;
constexpr size_t kLargePage = 10 * 1024 * 1024;
const char* const kSetNames[] = {"sample set A", "realistic 100k"};

const HostPageCheck& Check(int64_t set) {
  static std::map<int64_t, std::unique_ptr<HostPageCheck>> checks;
  auto& check = checks[set];
  if (!check) {
    check = std::make_unique<HostPageCheck>(set == 0 ? host_bench::SampleSetA()
                                                     : host_bench::RealisticSet());
  }
  return *check;
}

const std::string& LargePage() {
  static const std::string page = host_bench::RepeatedPage(kLargePage);
  return page;
}

void PrintCorpusRatios(int64_t set) {
  const HostPageCheck& check = Check(set);
  std::map<std::string, size_t> verdicts;
  std::vector<double> ratios;
  std::vector<size_t> sizes;
  size_t bytes = 0;
  for (const host_bench::CorpusPage& page : host_bench::CorpusPages()) {
    std::string verdict;
    check.CheckPage(page.text, &verdict);  // also the warm-up
    ++verdicts[verdict];
    auto bare = [&] { host_bench::BareParse(page.text); };
    const int runs = host_bench::RunsPerSample(bare);
    const host_bench::PairedMedians medians = host_bench::InterleavedMedians(
        [&] { benchmark::DoNotOptimize(check.CheckPage(page.text)); }, bare, runs);
    ratios.push_back(medians.subject / medians.baseline);
    sizes.push_back(page.text.size());
    bytes += page.text.size();
  }
  const host_bench::RatioSummary summary = host_bench::Summarise(ratios, sizes);
  std::printf("%s: %zu pages (%.1f MB) of 2 KB or more under /usr/share/doc; verdicts:",
              kSetNames[set], summary.pages, static_cast<double>(bytes) / 1e6);
  for (const auto& [verdict, count] : verdicts) std::printf(" %s %zu", verdict.c_str(), count);
  std::printf(
      "\n  check / bare parse per page: median %.3f, p90 %.3f, worst %.3f; pages under 10 KB "
      "(%zu): median %.3f\n",
      summary.median, summary.p90, summary.worst, summary.smallPages, summary.smallMedian);
  std::fflush(stdout);
}

// The peak heap of one call of `run` above what is live before it.
template <class Run>
double PeakMiB(Run run) {
  const size_t start = mardel_bench::ResetHeapPeak();
  run();
  return static_cast<double>(mardel_bench::PeakHeapBytes() - start) / kMiB;
}

void PrintLargePagePeaks() {
  const std::string& page = LargePage();
  host_bench::BareParse(page);  // warm
  const double bare = PeakMiB([&] { host_bench::BareParse(page); });
  for (int64_t set : {0, 1}) {
    Check(set).CheckPage(page);  // warm
    const double check = PeakMiB([&] { Check(set).CheckPage(page); });
    std::printf("%s: 10 MiB page peak heap: check %.1f MiB, bare parse %.1f MiB, ratio %.3f\n",
                kSetNames[set], check, bare, check / bare);
  }
  std::fflush(stdout);
}

void ReportPage(benchmark::State& state, const std::string& page, size_t peakStart) {
  state.counters["peak_MiB"] =
      static_cast<double>(mardel_bench::PeakHeapBytes() - peakStart) / kMiB;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

void BM_HostCheck(benchmark::State& state) {
  const HostPageCheck& check = Check(state.range(0));
  const std::string& page = LargePage();
  std::string verdict;
  check.CheckPage(page, &verdict);  // also the warm-up
  state.SetLabel(verdict);
  const size_t start = mardel_bench::ResetHeapPeak();
  for (auto _ : state) benchmark::DoNotOptimize(check.CheckPage(page));
  ReportPage(state, page, start);
}

void BM_BareGumbo(benchmark::State& state) {
  const std::string& page = LargePage();
  host_bench::BareParse(page);  // warm
  const size_t start = mardel_bench::ResetHeapPeak();
  for (auto _ : state) host_bench::BareParse(page);
  ReportPage(state, page, start);
}

BENCHMARK(BM_HostCheck)->ArgsProduct({{0, 1}, {10240}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareGumbo)->Arg(10240)->Unit(benchmark::kMillisecond);

bool DocumentParses(const std::string& page) {
  GumboQuery::CDocument document;
  try {
    document.Parse(page);
  } catch (const std::runtime_error&) {
    return false;
  }
  return true;
}

void CompareShape(benchmark::State& state, const std::string& page) {
  using Clock = std::chrono::steady_clock;
  const host_bench::HostPageCheck& check = Check(0);
  const std::string flat = bench::FlatPage(page.size());
  check.CheckPage(flat);  // warm both sides alike
  check.CheckPage(page);
  Clock::duration flat_time{}, page_time{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    benchmark::DoNotOptimize(check.CheckPage(flat));
    const Clock::time_point middle = Clock::now();
    benchmark::DoNotOptimize(check.CheckPage(page));
    const Clock::time_point end = Clock::now();
    flat_time += middle - start;
    page_time += end - middle;
    state.SetIterationTime(std::chrono::duration<double>(end - middle).count());
  }
  state.counters["ratio"] = std::chrono::duration<double>(page_time).count() /
                            std::chrono::duration<double>(flat_time).count();
  state.counters["parsed"] = DocumentParses(page);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

void RegisterShapes() {
  for (size_t size : {size_t{64} << 10, size_t{1} << 20, size_t{4} << 20}) {
    const std::string suffix = "/" + std::to_string(size >> 10) + "KB";
    for (const bench::PageShape& shape : bench::PageShapes()) {
      const std::string page = shape.Page(size);
      benchmark::RegisterBenchmark(("BM_HostShape/" + std::string(shape.name) + suffix).c_str(),
                                   [page](benchmark::State& state) { CompareShape(state, page); })
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
}

const bool shapes_registered = (RegisterShapes(), true);

}  // namespace

int main(int argc, char** argv) {
  mardel_bench::PauseHeapCounting(true);  // the ratios time the allocator as a host has it
  for (int64_t set : {0, 1}) PrintCorpusRatios(set);
  mardel_bench::PauseHeapCounting(false);
  PrintLargePagePeaks();
  return mardel_bench::RunWithRatios(
      argc, argv, {{"BM_HostCheck/0", "BM_BareGumbo"}, {"BM_HostCheck/1", "BM_BareGumbo"}});
}
