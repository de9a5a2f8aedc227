// SplitUrl over real-shaped page URLs and favicon links, with heap allocations per call.
// Baseline: one scan of each text for its first ':', '?', '/', '@' or '#'.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "bench/ratio_report.h"
#include "engine/analysis/split_url.h"

namespace {

std::atomic<size_t> g_allocations{0};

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
  const size_t before = g_allocations.load();
  for (auto _ : state) {
    benchmark::DoNotOptimize(phishing::analysis::SplitUrl(urls[i++ % urls.size()]));
  }
  state.counters["allocs/call"] = benchmark::Counter(
      static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations()));
}

BENCHMARK(BM_ScanBaseline)->Iterations(1000000)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SplitUrl)->Iterations(1000000)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

// Counts every allocation of the process; frees with the matching free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

int main(int argc, char** argv) {
  return mardel_bench::RunWithRatios(argc, argv, {{"BM_SplitUrl", "BM_ScanBaseline"}});
}
