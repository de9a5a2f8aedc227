// SplitUrl over real-shaped page URLs and favicon links, with heap allocations per call.
// Baseline: one scan of each text for its first ':', '?', '/', '@' or '#'.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/allocation_counter.h"
#include "bench/ratio_report.h"
#include "engine/analysis/split_url.h"

namespace {

const std::vector<std::string>& Urls() {
  static const std::vector<std::string> urls = {
      "https://www.example.com/",
      "http://login.bank-secure.example.co.uk/signin?session=8f3a2c&next=%2Faccount",
      "https://user:secret@mail.example.org:8443/inbox/42#message",
      "https://cdn.example.net/assets/img/favicon.ico?v=3",
      "//static.example.com/favicon.png",
      "/favicon.ico",
      "favicon.ico",
      "data:image/png;base64,iVBORw0KGgo=",
      "http://[fe80::1]:8443/status",
      "example.com/path/to/page.html",
      "mailto:someone@example.com",
      "file:///C:/Users/me/page.html",
  };
  return urls;
}

void BM_ScanBaseline(benchmark::State& state) {
  const auto& urls = Urls();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(urls[i++ % urls.size()].find_first_of(":?/@#"));
  }
}

void BM_SplitUrl(benchmark::State& state) {
  const auto& urls = Urls();
  size_t i = 0;
  const size_t before = mardel_bench::AllocationCount();
  for (auto _ : state) {
    benchmark::DoNotOptimize(phishing::analysis::SplitUrl(urls[i++ % urls.size()]));
  }
  state.counters["allocs/call"] =
      benchmark::Counter(static_cast<double>(mardel_bench::AllocationCount() - before) /
                         static_cast<double>(state.iterations()));
}

BENCHMARK(BM_ScanBaseline)->Iterations(1000000)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SplitUrl)->Iterations(1000000)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  return mardel_bench::RunWithRatios(argc, argv, {{"BM_SplitUrl", "BM_ScanBaseline"}});
}
