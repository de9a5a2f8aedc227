// Document build over the adversarial page shapes (bench/page_shapes.h), each timed against a
// flat page of the same size parsed in the same loop: "ratio" is the shape's time over the flat
// page's (the aim is at most 3), "parsed" is 1 when the document parsed the shape (0: refused).
#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/page_shapes.h"
#include "gumbo_query/document.h"

namespace {

using GumboQuery::CDocument;
using Clock = std::chrono::steady_clock;

// Returns whether the page parsed.
bool Build(const std::string& page) {
  CDocument document;
  try {
    document.Parse(page);
  } catch (const std::runtime_error&) {
    return false;
  }
  return true;
}

void Compare(benchmark::State& state, const std::string& page) {
  const std::string flat = bench::FlatPage(page.size());
  Build(flat);  // warm both sides alike
  Build(page);
  Clock::duration flat_time{}, page_time{};
  bool parsed = false;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    Build(flat);
    Clock::time_point middle = Clock::now();
    parsed = Build(page);
    Clock::time_point end = Clock::now();
    flat_time += middle - start;
    page_time += end - middle;
    state.SetIterationTime(std::chrono::duration<double>(end - middle).count());
  }
  state.counters["ratio"] = std::chrono::duration<double>(page_time).count() /
                            std::chrono::duration<double>(flat_time).count();
  state.counters["parsed"] = parsed;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

void Register() {
  const size_t sizes[] = {64 << 10, 1 << 20, 4 << 20};
  for (size_t size : sizes) {
    const std::string suffix = "/" + std::to_string(size >> 10) + "KB";
    for (const bench::PageShape& shape : bench::PageShapes()) {
      std::string page = shape.Page(size);
      benchmark::RegisterBenchmark(("BM_Shape/" + std::string(shape.name) + suffix).c_str(),
                                   [page](benchmark::State& state) { Compare(state, page); })
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
}

const bool registered = (Register(), true);

}  // namespace

BENCHMARK_MAIN();
