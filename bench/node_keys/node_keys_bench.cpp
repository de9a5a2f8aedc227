// Node lists and node-keys texts of a flat and of a deeply nested page, against a bare
// iterative walk over gumbo's own tree that counts the same nodes.
#include <benchmark/benchmark.h>
#include <gumbo.h>

#include <string>
#include <vector>

#include "bench/allocation_counter.h"
#include "gumbo_query/document.h"
#include "web_analysis/classification/node_keys.h"
#include "web_analysis/classification/node_list.h"

namespace {

using GumboQuery::CDocument;
using GumboQuery::CNode;

std::string Repeat(const std::string& unit, size_t times) {
  std::string out;
  out.reserve(unit.size() * times);
  for (size_t i = 0; i < times; ++i) out += unit;
  return out;
}

// 0: 200,000 sibling elements under body; 1: 1,000 nested elements (about as deep as a
// document accepts).
const CDocument& Page(int kind) {
  static CDocument pages[2];
  CDocument& page = pages[kind];
  if (page.Source().empty()) {
    page.Parse(kind == 0 ? "<body>" + Repeat("<span></span>", 200000)
                         : Repeat("<div>", 1000) + "x" + Repeat("</div>", 1000));
  }
  return page;
}

bool Listed(const GumboNode* node) {
  return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEXT ||
         node->type == GUMBO_NODE_CDATA;
}

// Counts the listed nodes below the root element, pre-order, with an explicit stack.
size_t GumboWalk(GumboNode* root) {
  size_t count = 0;
  std::vector<GumboNode*> stack{root};
  while (!stack.empty()) {
    GumboNode* node = stack.back();
    stack.pop_back();
    ++count;
    if (node->type != GUMBO_NODE_ELEMENT) continue;
    const GumboVector& children = node->v.element.children;
    for (unsigned int i = children.length; i-- > 0;) {
      auto* child = static_cast<GumboNode*>(children.data[i]);
      if (Listed(child)) stack.push_back(child);
    }
  }
  return count;
}

void Report(benchmark::State& state, size_t nodes, size_t allocations) {
  state.SetItemsProcessed(state.iterations() * nodes);
  state.counters["nodes"] = nodes;
  state.counters["allocs/iter"] =
      benchmark::Counter(allocations / static_cast<double>(state.iterations()));
}

void BM_GumboWalk(benchmark::State& state) {
  const CDocument& page = Page(state.range(0));
  size_t nodes = 0;
  size_t before = mardel_bench::AllocationCount();
  for (auto _ : state) {
    nodes = GumboWalk(page.Root().RawNode());
    benchmark::DoNotOptimize(nodes);
  }
  Report(state, nodes, mardel_bench::AllocationCount() - before);
}

// The node list alone, or with its node-keys text.
void Collect(benchmark::State& state, bool joinKeys) {
  const CDocument& page = Page(state.range(0));
  size_t nodes = 0;
  size_t before = mardel_bench::AllocationCount();
  for (auto _ : state) {
    std::vector<CNode> list;
    web_analysis::classification::CollectNodes(page.Root(), true, list);
    nodes = list.size();
    benchmark::DoNotOptimize(list.data());
    if (joinKeys) {
      std::string keys = web_analysis::classification::JoinNodeKeys(list);
      benchmark::DoNotOptimize(keys.data());
    }
  }
  Report(state, nodes, mardel_bench::AllocationCount() - before);
}

void BM_CollectNodes(benchmark::State& state) { Collect(state, false); }
void BM_CollectNodesAndJoinKeys(benchmark::State& state) { Collect(state, true); }

BENCHMARK(BM_GumboWalk)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(BM_CollectNodes)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(BM_CollectNodesAndJoinKeys)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
