// The whole page check as a host sees it, through the built libmardel.so and the fake host:
// create a traffic session, append the page in 64 KiB chunks, GetVerdict,
// GetHeuristicVerdictInfo, release. Baseline: a bare gumbo parse of the same bytes
// (gumbo_parse_with_options and gumbo_destroy_output). Pages of 10 KiB, 1 MiB and 10 MiB made
// by repeating the sample article page's content; set 0 is sample set A, set 1 the generated set
// of 100,000 items and 1,000 rules. peak_MiB is the most heap in use above the start of the
// timed loop (every malloc of the process, the module's included).
//   HostCheck/<set>/<KiB>, BareGumbo/<set>/<KiB>
// And the check of each adversarial page shape (bench/page_shapes.h) under sample set A, timed
// against the check of a flat page of the same size in the same loop: "ratio" is the shape's
// time over the flat page's (the aim is at most 3), "parsed" is 1 when the document parses the
// shape page (0: refused, its document items empty).
//   HostShape/<shape>/<KB>
#include <benchmark/benchmark.h>
#include <gumbo.h>

#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/heap_counter.h"
#include "bench/host_page_check/host_page_fixture.h"
#include "bench/page_shapes.h"
#include "bench/ratio_report.h"
#include "gumbo_query/document.h"

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

const host_bench::HostPageCheck& Check(int64_t set) {
  static std::map<int64_t, std::unique_ptr<host_bench::HostPageCheck>> checks;
  auto& check = checks[set];
  if (!check) {
    check = std::make_unique<host_bench::HostPageCheck>(set == 0 ? host_bench::SampleSetA()
                                                                 : host_bench::GeneratedSet());
  }
  return *check;
}

const std::string& Page(int64_t kib) {
  static std::map<int64_t, std::string> pages;
  std::string& page = pages[kib];
  if (page.empty()) page = host_bench::RepeatedPage(static_cast<size_t>(kib) * 1024);
  return page;
}

void ReportPage(benchmark::State& state, const std::string& page, size_t peakStart) {
  state.counters["peak_MiB"] =
      static_cast<double>(mardel_bench::PeakHeapBytes() - peakStart) / kMiB;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

void BM_HostCheck(benchmark::State& state) {
  const host_bench::HostPageCheck& check = Check(state.range(0));
  const std::string& page = Page(state.range(1));
  state.SetLabel(check.Verdict(page));  // also the warm-up
  const size_t start = mardel_bench::ResetHeapPeak();
  for (auto _ : state) benchmark::DoNotOptimize(check.CheckPage(page));
  ReportPage(state, page, start);
}

void BM_BareGumbo(benchmark::State& state) {
  const std::string& page = Page(state.range(1));
  auto parse = [&] {
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size());
    benchmark::DoNotOptimize(output->root);
    gumbo_destroy_output(&kGumboDefaultOptions, output);
  };
  parse();  // warm
  const size_t start = mardel_bench::ResetHeapPeak();
  for (auto _ : state) parse();
  ReportPage(state, page, start);
}

BENCHMARK(BM_HostCheck)->ArgsProduct({{0, 1}, {10, 1024, 10240}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareGumbo)->ArgsProduct({{0, 1}, {10, 1024, 10240}})->Unit(benchmark::kMillisecond);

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
  return mardel_bench::RunWithRatios(argc, argv, {{"BM_HostCheck", "BM_BareGumbo"}});
}
