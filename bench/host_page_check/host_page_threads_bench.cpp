// The whole page check of host_page_check_bench on 1, 2, 4 and 8 threads, each with its own
// sessions over one service and so one engine: the realistic set of 100,000 items and 1,000
// rules (bench_sets.h), pages of 10 KiB and 1 MiB (the sample article repeated). Wall time; pages/s
// is the pages of all threads per second. After the table, each thread count's pages per second
// divided by one thread's. No heap counter here: its shared counter would be a contended write on
// every allocation.
//   HostCheckThreads/<KiB>/real_time/threads:<n>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "bench/host_page_check/bench_sets.h"
#include "bench/host_page_check/host_page_fixture.h"
#include "bench/ratio_report.h"

namespace {

const host_bench::HostPageCheck& Check() {
  static const host_bench::HostPageCheck check(host_bench::RealisticSet());
  return check;
}

const std::string& Page(int64_t kib) {
  static const std::map<int64_t, std::string> pages = {
      {10, host_bench::RepeatedPage(10 * 1024)}, {1024, host_bench::RepeatedPage(1024 * 1024)}};
  return pages.at(kib);
}

void BM_HostCheckThreads(benchmark::State& state) {
  const host_bench::HostPageCheck& check = Check();
  const std::string& page = Page(state.range(0));
  check.CheckPage(page);  // warm, on every thread
  for (auto _ : state) benchmark::DoNotOptimize(check.CheckPage(page));
  state.counters["pages/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_HostCheckThreads)
    ->Arg(10)
    ->Arg(1024)
    ->Threads(1)
    ->Threads(2)
    ->Threads(4)
    ->Threads(8)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Prints, after the table, the pages per second of every thread count against one thread's
// (medians over the repetitions).
class ScalingReporter : public mardel_bench::RatioReporter {
 public:
  ScalingReporter() : mardel_bench::RatioReporter({}) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    mardel_bench::RatioReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const auto rate = run.counters.find("pages/s");
      if (run.error_occurred || rate == run.counters.end()) continue;
      if (run.run_type == Run::RT_Iteration) {
        m_rates[{run.run_name.args, run.threads}].push_back(rate->second.value);
      } else if (run.aggregate_name == "median") {
        m_medians[{run.run_name.args, run.threads}] = rate->second.value;
      }
    }
  }

  void Finalize() override {
    mardel_bench::RatioReporter::Finalize();
    for (const auto& [key, rates] : m_rates) m_medians.emplace(key, Median(rates));
    std::printf("\n%-12s %8s %12s %10s\n", "page (KiB)", "threads", "pages/s", "ratio");
    for (const auto& [key, rate] : m_medians) {
      const auto one = m_medians.find({key.first, 1});
      if (one == m_medians.end()) continue;
      std::printf("%-12s %8lld %12.1f %10.2f\n", key.first.c_str(),
                  static_cast<long long>(key.second), rate, rate / one->second);
    }
    std::printf("(pages per second of all threads; ratio to one thread)\n");
    std::fflush(stdout);
  }

 private:
  std::map<std::pair<std::string, int64_t>, std::vector<double>> m_rates;
  std::map<std::pair<std::string, int64_t>, double> m_medians;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ScalingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
