// Search cost over pages of 10,000, 100,000 and 1,000,000 elements (the ratios show linearity).
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "gumbo_query/document.h"
#include "gumbo_query/parser.h"
#include "gumbo_query/selector.h"

namespace {

using GumboQuery::CDocument;
using GumboQuery::CSelector;
using GumboQuery::SelectorPtr;

// Keeps one parsed document per size. Inserting into a std::map leaves references to its other
// elements valid, so pages returned earlier survive the building of new ones.
const CDocument& Page(size_t elements) {
  static std::map<size_t, CDocument> pages;
  CDocument& document = pages[elements];
  if (document.Source().empty()) {
    std::string html = "<html><body>";
    // Each row is three elements: div, a, span.
    for (size_t i = 0; i < elements / 3; ++i) {
      // The division rounds down: for 10,000 elements it gives 3,333 rows, or 9,999 elements
      // besides html and body.
      html += "<div class=r><a href=/x>link</a><span>t</span></div>";
    }
    document.Parse(html);
  }
  return document;
}

// Callers pass a newly created selector and keep no pointer to it, since it is handed to a
// SelectorPtr here.
void Search(benchmark::State& state, CSelector* raw) {
  SelectorPtr selector(raw);
  const CDocument& document = Page(state.range(0));
  size_t found = 0;
  for (auto _ : state) found = document.Find(*selector).NodeCount();
  state.counters["found"] = found;
  // Items are the requested size, not the nodes found, so a level item rate across sizes means
  // linear cost.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_FindAny(benchmark::State& state) { Search(state, new CSelector()); }
void BM_FindDiv(benchmark::State& state) { Search(state, new CSelector(GUMBO_TAG_DIV)); }
void BM_FindA(benchmark::State& state) { Search(state, new CSelector(GUMBO_TAG_A)); }
// The text is parsed once, before Search starts timing.
void BM_FindAnyByText(benchmark::State& state) { Search(state, GumboQuery::CParser::Create("*")); }
void BM_FindDivByText(benchmark::State& state) {
  Search(state, GumboQuery::CParser::Create("div"));
}
void BM_FindAByText(benchmark::State& state) { Search(state, GumboQuery::CParser::Create("a")); }

// AddLinearityBaselines in document_bench.cpp refers to these cases by name and size, such as
// BM_FindAny/100000 against BM_FindAny/10000.
BENCHMARK(BM_FindAny)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindDiv)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindA)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindAnyByText)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindDivByText)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindAByText)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
