// Document build over adversarial page shapes, each timed against a flat page of the same size
// parsed in the same loop: "ratio" is the shape's time over the flat page's (at most 10 is the
// goal). "nested" repeats the shape's markup to the page's size (pages too deep are refused by
// the pre-scan); "capped" nests it just below the depth cap and fills the rest of the page with
// flat rows at that depth, the costliest page the pre-scan lets through.
#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "gumbo_query/document.h"
#include "gumbo_query/nesting_scan.h"

namespace {

using GumboQuery::CDocument;
using Clock = std::chrono::steady_clock;

const std::string kFlatRow = "<div class=r><a href=/x>link</a> some text &amp; more</div>\n";

std::string FillTo(std::string page, size_t size, const std::string& unit) {
  while (page.size() < size) page += unit;
  return page;
}

std::string Attributes(int count) {
  std::string tag = "<p";
  for (int i = 0; i < count; ++i) tag += " a" + std::to_string(i) + "=v";
  return tag + ">";
}

struct Shape {
  const char* name;
  std::string unit;
};

const std::vector<Shape>& Shapes() {
  static const std::vector<Shape> shapes = {
      {"div", "<div>"},
      {"b", "<b>"},
      {"a", "<a href=x><div>"},
      {"table", "<table><tr><td>"},
      {"select", "<select><option>o"},
      {"svg", "<svg><foreignObject>"},
  };
  return shapes;
}

// The shape repeated as deep as the pre-scan lets through, then flat rows.
std::string CappedPage(const std::string& unit, size_t size) {
  const uint64_t limit = CDocument::kMaxNestingDepth - 16;
  const uint64_t depth_of_64 =
      GumboQuery::EstimateNesting(FillTo("", 64 * unit.size(), unit)).max_depth;
  if (depth_of_64 < 32) return FillTo("", size, unit);  // the shape does not nest
  std::string nest = FillTo("", limit * 64 / depth_of_64 * unit.size(), unit);
  while (GumboQuery::EstimateNesting(nest).max_depth > limit)
    nest.resize(nest.size() - unit.size());
  return FillTo(nest, size, kFlatRow);
}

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
  const std::string flat = FillTo("<!DOCTYPE html><body>", page.size(), kFlatRow);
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
  const size_t sizes[] = {64 << 10, 256 << 10, 1 << 20, 4 << 20};
  for (size_t size : sizes) {
    const std::string suffix = "/" + std::to_string(size >> 10) + "KB";
    for (const Shape& shape : Shapes()) {
      std::string nested = FillTo("", size, shape.unit);
      std::string capped = CappedPage(shape.unit, size);
      benchmark::RegisterBenchmark(("BM_Nested/" + std::string(shape.name) + suffix).c_str(),
                                   [nested](benchmark::State& state) { Compare(state, nested); })
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("BM_Capped/" + std::string(shape.name) + suffix).c_str(),
                                   [capped](benchmark::State& state) { Compare(state, capped); })
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
    // One tag of 100,000 attributes (refused), and tags just below the attribute cap.
    std::string wide = FillTo(Attributes(100000), size, kFlatRow);
    std::string capped = FillTo("", size, Attributes(CDocument::kMaxAttributes));
    benchmark::RegisterBenchmark(("BM_Nested/attributes" + suffix).c_str(),
                                 [wide](benchmark::State& state) { Compare(state, wide); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_Capped/attributes" + suffix).c_str(),
                                 [capped](benchmark::State& state) { Compare(state, capped); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
}

const bool registered = (Register(), true);

}  // namespace

BENCHMARK_MAIN();
