// Selector searches over pages nested as deep as the pre-scan lets through: divs just below the
// depth cap, then flat rows (or text) to the page's size. The search is linear when the bytes per
// second stay level from 64 KB to 4 MB. BM_EachNode is the former way, Match called on every node
// (its cost grows with nodes x depth), on the smallest page.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <tuple>
#include <utility>

#include "gumbo_query/document.h"
#include "gumbo_query/parser.h"
#include "gumbo_query/selector.h"

namespace {

using GumboQuery::CDocument;
using GumboQuery::CSelection;
using GumboQuery::SelectorPtr;

constexpr int kDepth = static_cast<int>(CDocument::kMaxNestingDepth) - 24;

// `filler` repeated to `size` bytes inside `depth` nested divs.
const CDocument& Page(const std::string& filler, size_t size, int depth = kDepth) {
  static std::map<std::tuple<std::string, size_t, int>, CDocument> pages;
  CDocument& document = pages[{filler, size, depth}];
  if (document.Source().empty()) {
    std::string html = "<body><p>";
    for (int i = 0; i < depth; ++i) html += "<div>";
    while (html.size() < size) html += filler;
    for (int i = 0; i < depth; ++i) html += "</div>";  // else each open div is a parse error
    document.Parse(html);
  }
  return document;
}

const char kRows[] = "<div class=r><a href=/x>link</a> text</div>";
const char kText[] = "some text of the page, no match here. ";

void Search(benchmark::State& state, const char* selector_text, const char* filler) {
  SelectorPtr selector(GumboQuery::CParser::Create(selector_text));
  const CDocument& document = Page(filler, static_cast<size_t>(state.range(0)) << 10);
  uint64_t found = 0;
  for (auto _ : state) found = document.Find(*selector).NodeCount();
  state.counters["found"] = static_cast<double>(found);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document.Source().size()));
}

// The plain walk of the same pages, for scale: the tree outgrows the caches past 256 KB.
void BM_Tag(benchmark::State& state) { Search(state, "div", kRows); }
void BM_DescendantChain(benchmark::State& state) { Search(state, "p div div", kRows); }
void BM_ContainsBelowDiv(benchmark::State& state) { Search(state, "div :contains(zz)", kText); }
void BM_HasDescendant(benchmark::State& state) { Search(state, "div:has(a)", kRows); }

// One 256 KB page nested 10, 100 or 1,000 deep: the cost must not follow the depth.
void BM_DescendantChainByDepth(benchmark::State& state) {
  SelectorPtr selector(GumboQuery::CParser::Create("p div div"));
  const CDocument& document = Page(kRows, 256 << 10, static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(document.Find(*selector).NodeCount());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document.Source().size()));
}

void BM_EachNode(benchmark::State& state, const char* selector_text, const char* filler) {
  SelectorPtr selector(GumboQuery::CParser::Create(selector_text));
  const CDocument& document = Page(filler, 64 << 10);
  SelectorPtr any(new GumboQuery::CSelector());
  CSelection all = document.Find(*any);
  uint64_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (uint64_t i = 0; i < all.NodeCount(); ++i)
      found += selector->Match(all.NodeAt(i).RawNode());
  }
  state.counters["found"] = static_cast<double>(found);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document.Source().size()));
}

// Rows at this depth past 1 MB pass the pre-scan's total-work cap, so those pages stop there.
BENCHMARK(BM_Tag)->RangeMultiplier(4)->Range(64, 1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DescendantChain)->RangeMultiplier(4)->Range(64, 1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContainsBelowDiv)->RangeMultiplier(4)->Range(64, 4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HasDescendant)->RangeMultiplier(4)->Range(64, 1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DescendantChainByDepth)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EachNode, descendant_chain_64KB, "p div div", kRows)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EachNode, contains_below_div_64KB, "div :contains(zz)", kText)
    ->Unit(benchmark::kMillisecond);

}  // namespace
