// Parse cost of CDocument against bare gumbo (the baseline) on the same pages, with the same
// peak-counting allocator on both sides and one untimed parse before each timed loop; peak
// memory; the cost of deep pages, which the document flattens at its depth cap; and every HTML
// page of 10 KB or more under /usr/share/doc, with the median over the pages of each page's
// document-to-gumbo time ratio. Pages that CDocument refuses are reported as refused (and never
// given to bare gumbo).
#include <benchmark/benchmark.h>
#include <gumbo.h>
#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bench/ratio_report.h"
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
    return "<!DOCTYPE html><html><body>" + Repeat(row, (10u << 20) / row.size()) + "</body></html>";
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

void ParseBare(const GumboOptions& options, const std::string& page) {
  GumboOutput* output = gumbo_parse_with_options(&options, page.data(), page.size());
  benchmark::DoNotOptimize(output);
  gumbo_destroy_output(&options, output);
}

// False when the document refuses the page.
bool ParseDocument(const GumboOptions& options, const std::string& page) {
  GumboQuery::CDocument document(options);
  try {
    document.Parse(page);
  } catch (const std::runtime_error&) {
    return false;
  }
  return true;
}

void ReportPeak(benchmark::State& state, const PeakAllocator& allocator, size_t page_size) {
  state.counters["peak_MiB"] = allocator.peak / 1048576.0;
  state.counters["peak_per_page_byte"] = static_cast<double>(allocator.peak) / page_size;
}

void BareGumbo(benchmark::State& state, const std::string& page) {
  PeakAllocator allocator;
  const GumboOptions options = allocator.Options();
  ParseBare(options, page);  // warm-up
  for (auto _ : state) ParseBare(options, page);
  state.SetBytesProcessed(state.iterations() * page.size());
  ReportPeak(state, allocator, page.size());
}

void Document(benchmark::State& state, const std::string& page) {
  PeakAllocator allocator;
  const GumboOptions options = allocator.Options();
  const bool parsed = ParseDocument(options, page);  // warm-up
  for (auto _ : state) benchmark::DoNotOptimize(ParseDocument(options, page));
  if (parsed) {
    state.SetBytesProcessed(state.iterations() * page.size());
  } else {
    state.SetLabel("refused");  // the time is what refusing costs; no throughput
  }
  ReportPeak(state, allocator, page.size());
}

void NestingScan(benchmark::State& state, const std::string& page) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(GumboQuery::PlanBlanking(page, GumboQuery::CDocument::kLimits));
  }
  state.SetBytesProcessed(state.iterations() * page.size());
}

// The real pages on this machine, split into those the document parses and those it refuses.
struct RealPages {
  std::vector<std::string> names;
  std::vector<std::string> texts;
  std::vector<std::string> refused;
  size_t bytes = 0;
};

bool IsHtmlName(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".html" || extension == ".htm";
}

const RealPages& Pages() {
  static const RealPages pages = [] {
    namespace fs = std::filesystem;
    RealPages out;
    std::set<std::string> seen;
    std::error_code error;
    const auto options = fs::directory_options::skip_permission_denied;
    for (fs::recursive_directory_iterator it("/usr/share/doc", options, error), end;
         !error && it != end; it.increment(error)) {
      std::error_code ignored;
      if (!it->is_regular_file(ignored) || !IsHtmlName(it->path())) continue;
      if (it->file_size(ignored) < 10 * 1024) continue;
      if (!seen.insert(fs::canonical(it->path(), ignored).string()).second) continue;
      std::ifstream file(it->path(), std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      if (ParseDocument(kGumboDefaultOptions, text)) {
        out.names.push_back(it->path().string());
        out.bytes += text.size();
        out.texts.push_back(std::move(text));
      } else {
        out.refused.push_back(it->path().string());
      }
    }
    return out;
  }();
  return pages;
}

// Every real page parsed by `parse` once per iteration, after one untimed pass.
template <class Parse>
void ParseRealPages(benchmark::State& state, Parse parse) {
  if (Pages().texts.empty()) {
    state.SkipWithError("no HTML page of 10 KB or more under /usr/share/doc");
    return;
  }
  PeakAllocator allocator;
  const GumboOptions options = allocator.Options();
  for (const std::string& page : Pages().texts) parse(options, page);
  for (auto _ : state) {
    for (const std::string& page : Pages().texts) parse(options, page);
  }
  state.SetBytesProcessed(state.iterations() * Pages().bytes);
  state.counters["pages"] = static_cast<double>(Pages().texts.size());
}

// CPU time of this thread, in seconds (other work on a shared core does not count).
double ThreadSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

// Median of five timed parses after one untimed one, in CPU seconds.
template <class Parse>
double MedianSeconds(Parse parse) {
  parse();
  std::vector<double> times;
  for (int i = 0; i < 5; ++i) {
    const double start = ThreadSeconds();
    parse();
    times.push_back(ThreadSeconds() - start);
  }
  return mardel_bench::RatioReporter::Median(times);
}

// For every real page: its document build time over its bare parse time; prints the median.
void PrintPerPageRatios() {
  const RealPages& pages = Pages();
  for (const std::string& name : pages.refused) std::printf("refused: %s\n", name.c_str());
  if (pages.texts.empty()) {
    std::printf("real pages: no HTML file of 10 KB or more under /usr/share/doc; skipped\n");
    return;
  }
  PeakAllocator allocator;
  const GumboOptions options = allocator.Options();
  std::vector<double> ratios;
  for (const std::string& page : pages.texts) {
    const double bare = MedianSeconds([&] { ParseBare(options, page); });
    const double document = MedianSeconds([&] { ParseDocument(options, page); });
    ratios.push_back(document / bare);
  }
  std::sort(ratios.begin(), ratios.end());
  std::printf(
      "real pages: %zu parsed (%.1f MB), %zu refused; document/bare gumbo per page: median %.3f, "
      "lowest %.3f, highest %.3f\n",
      pages.texts.size(), pages.bytes / 1e6, pages.refused.size(),
      mardel_bench::RatioReporter::Median(ratios), ratios.front(), ratios.back());
}

void BM_Flat10MiB_BareGumbo(benchmark::State& state) { BareGumbo(state, FlatPage()); }
void BM_Flat10MiB_Document(benchmark::State& state) { Document(state, FlatPage()); }
void BM_Flat10MiB_NestingScan(benchmark::State& state) { NestingScan(state, FlatPage()); }
void BM_Nested4000_BareGumbo(benchmark::State& state) { BareGumbo(state, NestedPage()); }
void BM_Nested4000_Document(benchmark::State& state) { Document(state, NestedPage()); }
void BM_Nested100000_Document(benchmark::State& state) { Document(state, DeepPage()); }
void BM_BlockedEndTags_Document(benchmark::State& state) { Document(state, BlockedEndTagsPage()); }
void BM_RealPages_BareGumbo(benchmark::State& state) { ParseRealPages(state, &ParseBare); }
void BM_RealPages_Document(benchmark::State& state) { ParseRealPages(state, &ParseDocument); }
void BM_RealPages_NestingScan(benchmark::State& state) {
  ParseRealPages(state, [](const GumboOptions&, const std::string& page) {
    benchmark::DoNotOptimize(GumboQuery::PlanBlanking(page, GumboQuery::CDocument::kLimits));
  });
}

BENCHMARK(BM_Flat10MiB_BareGumbo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Flat10MiB_Document)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Flat10MiB_NestingScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nested4000_BareGumbo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nested4000_Document)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nested100000_Document)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockedEndTags_Document)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RealPages_BareGumbo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RealPages_Document)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RealPages_NestingScan)->Unit(benchmark::kMillisecond);

}  // namespace

// Each case against the same case on a page ten times smaller (selector_bench.cpp): 10 is
// linear growth.
void AddLinearityBaselines(std::vector<mardel_bench::Baseline>* baselines) {
  for (const char* search : {"BM_FindAny", "BM_FindDiv", "BM_FindA", "BM_FindAnyByText",
                             "BM_FindDivByText", "BM_FindAByText"}) {
    const std::string name = search;
    baselines->push_back({name + "/100000", name + "/10000"});
    baselines->push_back({name + "/1000000", name + "/100000"});
  }
}

int main(int argc, char** argv) {
  // The fixtures, outside every timed loop.
  FlatPage();
  NestedPage();
  DeepPage();
  BlockedEndTagsPage();
  PrintPerPageRatios();
  std::vector<mardel_bench::Baseline> baselines = {
      {"BM_Flat10MiB_Document", "BM_Flat10MiB_BareGumbo"},
      {"BM_Flat10MiB_NestingScan", "BM_Flat10MiB_BareGumbo"},
      {"BM_Nested4000_Document", "BM_Nested4000_BareGumbo"},
      {"BM_RealPages_Document", "BM_RealPages_BareGumbo"},
      {"BM_RealPages_NestingScan", "BM_RealPages_BareGumbo"},
      {"BM_SearchParsedOnce", "BM_SearchParseEachTime"}};  // parser_bench.cpp
  AddLinearityBaselines(&baselines);
  return mardel_bench::RunWithRatios(argc, argv, std::move(baselines));
}
