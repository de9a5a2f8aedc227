// Nested :has over nested divs with no "a" below them: "a ~ :has(:has(:has(a)))" searched from
// the root (the root's own :has was once asked node by node, each level searching the subtree
// again: 600 divs took 11 s), and the same :has asked with Match of the html element. Pages of
// 100, 200, 400 and 800 divs: the time must about double with the page. BM_NestedDivsTag, a
// plain "div" search of the same pages, is the floor.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "gumbo_query/document.h"
#include "gumbo_query/parser.h"
#include "gumbo_query/selector.h"

namespace {

using GumboQuery::CDocument;
using GumboQuery::SelectorPtr;

const CDocument& NestedDivs(int64_t depth) {
  static std::map<int64_t, CDocument> pages;
  CDocument& document = pages[depth];
  if (document.Source().empty()) {
    std::string html;
    for (int64_t i = 0; i < depth; ++i) html += "<div>";
    for (int64_t i = 0; i < depth; ++i) html += "</div>";
    document.Parse(html);
  }
  return document;
}

void Search(benchmark::State& state, const char* selector_text) {
  SelectorPtr selector(GumboQuery::CParser::Create(selector_text));
  const CDocument& document = NestedDivs(state.range(0));
  uint64_t found = 0;
  for (auto _ : state) found = document.Find(*selector).NodeCount();
  state.counters["found"] = static_cast<double>(found);
}

void BM_NestedDivsTag(benchmark::State& state) { Search(state, "div"); }
void BM_SiblingOfNestedHas(benchmark::State& state) { Search(state, "a ~ :has(:has(:has(a)))"); }

void BM_NestedHasMatchOfRoot(benchmark::State& state) {
  SelectorPtr selector(GumboQuery::CParser::Create(":has(:has(:has(a)))"));
  GumboNode* root = NestedDivs(state.range(0)).Root().RawNode();
  bool matched = false;
  for (auto _ : state) matched = selector->Match(root);
  state.counters["matched"] = matched;
}

BENCHMARK(BM_NestedDivsTag)->Arg(100)->Arg(200)->Arg(400)->Arg(800)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SiblingOfNestedHas)
    ->Arg(100)
    ->Arg(200)
    ->Arg(400)
    ->Arg(800)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NestedHasMatchOfRoot)
    ->Arg(100)
    ->Arg(200)
    ->Arg(400)
    ->Arg(800)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
