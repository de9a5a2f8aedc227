// Parse cost of CDocument against raw gumbo, peak memory, and the cost of refusing deep pages.
#include <benchmark/benchmark.h>
#include <gumbo.h>
#include <malloc.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "gumbo_query/document.h"
#include "gumbo_query/nesting_scan.h"

namespace {

std::string Repeat(const std::string& unit, size_t times) {
  std::string out;
  out.reserve(unit.size() * times);
  for (size_t i = 0; i < times; ++i) out += unit;
  return out;
}

const std::string& FlatPage() {
  static const std::string page = [] {
    const std::string row =
        "<div class=\"row\"><a href=\"/item?id=1\">Item link</a> some text &amp; more</div>\n";
    return "<!DOCTYPE html><html><body>" + Repeat(row, (10u << 20) / row.size()) +
           "</body></html>";
  }();
  return page;
}

const std::string& NestedPage() {
  static const std::string page = Repeat("<div>", 4000) + "x" + Repeat("</div>", 4000);
  return page;
}

const std::string& DeepPage() {
  static const std::string page = Repeat("<div>", 100000);
  return page;
}

const std::string& BlockedEndTagsPage() {
  static const std::string page = Repeat("<span><div></span>", 100000);
  return page;
}

// Peak bytes held through the options' allocator.
struct PeakAllocator {
  static void* Allocate(void* self, size_t size) {
    void* block = std::malloc(size);
    auto* me = static_cast<PeakAllocator*>(self);
    me->live += malloc_usable_size(block);
    if (me->live > me->peak) me->peak = me->live;
    return block;
  }
  static void Deallocate(void* self, void* block) {
    static_cast<PeakAllocator*>(self)->live -= malloc_usable_size(block);
    std::free(block);
  }
  GumboOptions Options() {
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = &Allocate;
    options.deallocator = &Deallocate;
    options.userdata = this;
    return options;
  }
  size_t live = 0;
  size_t peak = 0;
};

void RawGumbo(benchmark::State& state, const std::string& page) {
  for (auto _ : state) {
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size());
    benchmark::DoNotOptimize(output);
    gumbo_destroy_output(&kGumboDefaultOptions, output);
  }
  state.SetBytesProcessed(state.iterations() * page.size());
}

void Document(benchmark::State& state, const std::string& page) {
  PeakAllocator allocator;
  bool refused = false;
  for (auto _ : state) {
    GumboQuery::CDocument document(allocator.Options());
    try {
      document.Parse(page);
    } catch (const std::runtime_error&) {
      refused = true;
    }
  }
  state.SetBytesProcessed(state.iterations() * page.size());
  state.counters["peak_MiB"] = allocator.peak / 1048576.0;
  state.counters["peak_per_page_byte"] = static_cast<double>(allocator.peak) / page.size();
  state.counters["refused"] = refused;
}

void NestingScan(benchmark::State& state, const std::string& page) {
  for (auto _ : state) benchmark::DoNotOptimize(GumboQuery::EstimateNesting(page));
  state.SetBytesProcessed(state.iterations() * page.size());
}

void BM_Flat10MiB_RawGumbo(benchmark::State& state) { RawGumbo(state, FlatPage()); }
void BM_Flat10MiB_Document(benchmark::State& state) { Document(state, FlatPage()); }
void BM_Flat10MiB_NestingScan(benchmark::State& state) { NestingScan(state, FlatPage()); }
void BM_Nested4000_RawGumbo(benchmark::State& state) { RawGumbo(state, NestedPage()); }
void BM_Nested4000_Document(benchmark::State& state) { Document(state, NestedPage()); }
void BM_Nested100000_Document(benchmark::State& state) { Document(state, DeepPage()); }
void BM_BlockedEndTags_Document(benchmark::State& state) { Document(state, BlockedEndTagsPage()); }

BENCHMARK(BM_Flat10MiB_RawGumbo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Flat10MiB_Document)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Flat10MiB_NestingScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nested4000_RawGumbo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nested4000_Document)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nested100000_Document)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockedEndTags_Document)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
