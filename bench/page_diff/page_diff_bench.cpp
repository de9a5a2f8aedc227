// DiffAllPairs over corpora of 50 and 200 generated pages of about 2,000 nodes each, of one
// structure with small edits (near-identical) and of structures generated independently
// (unrelated). Reports the time of one run over the corpus and the peak heap bytes it takes,
// the results included; the 50-page corpus of each kind is the baseline of the 200-page one.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "tools/template_generator/html.h"
#include "tools/template_generator/pair_diff.h"
#include "web_analysis/classification/node_keys.h"

namespace {

std::atomic<size_t> g_current{0};
std::atomic<size_t> g_peak{0};

// Each block carries its size in front so that frees can be counted.
constexpr size_t kHeader = alignof(std::max_align_t);

}  // namespace

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
  char* block = static_cast<char*>(std::malloc(size + kHeader));
  if (block == nullptr) throw std::bad_alloc();
  *reinterpret_cast<size_t*>(block) = size;
  const size_t now = g_current.fetch_add(size, std::memory_order_relaxed) + size;
  size_t peak = g_peak.load(std::memory_order_relaxed);
  while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
  return block + kHeader;
}
void operator delete(void* pointer) noexcept {
  if (pointer == nullptr) return;
  char* block = static_cast<char*>(pointer) - kHeader;
  g_current.fetch_sub(*reinterpret_cast<size_t*>(block), std::memory_order_relaxed);
  std::free(block);
}
void operator delete(void* pointer, size_t) noexcept { operator delete(pointer); }

namespace {

using web_analysis::classification::DiffAllPairs;
using web_analysis::classification::Html;
using web_analysis::classification::PairDiff;
using web_analysis::classification::RelativeNodeKeys;
using web_analysis::classification::strings::Keys;

const char* const kTags[] = {"div", "p", "a", "span", "li", "b", "section", "td"};

// A random tree of about `nodes` elements and texts, nested at most six deep.
void AppendTree(std::mt19937& random, int depth, size_t& nodes, std::string& html) {
  while (nodes > 0) {
    const char* tag = kTags[random() % 8];
    html += std::string("<") + tag + " class=\"c" + std::to_string(random() % 50) + "\">";
    --nodes;
    if (random() % 3 == 0 && nodes > 0) {
      html += "text " + std::to_string(random());
      --nodes;
    }
    if (depth < 6 && random() % 2 == 0) {
      size_t inner = std::min<size_t>(nodes, random() % 12);
      nodes -= inner;
      AppendTree(random, depth + 1, inner, html);
    }
    html += std::string("</") + tag + ">";
    if (random() % 4 == 0) return;
  }
}

std::string GeneratePage(uint32_t seed) {
  std::mt19937 random(seed);
  std::string html = "<html><head><title>t</title></head><body>";
  size_t nodes = 2600;
  while (nodes > 0) AppendTree(random, 0, nodes, html);
  return html + "</body></html>";
}

// One base page; each copy has three spots where a small random block is inserted.
std::string NearCopy(const std::string& base, uint32_t seed) {
  std::mt19937 random(seed);
  std::string html = base;
  for (int i = 0; i < 3; ++i) {
    size_t at = html.find("<div", random() % html.size());
    if (at == std::string::npos) continue;
    size_t nodes = 1 + random() % 6;
    std::string block;
    AppendTree(random, 4, nodes, block);
    html.insert(at, block);
  }
  return html;
}

const std::vector<Keys>& Corpus(bool nearIdentical, size_t pages) {
  static std::vector<Keys> corpora[2][2];
  std::vector<Keys>& corpus = corpora[nearIdentical][pages == 200];
  if (corpus.empty()) {
    const std::string base = GeneratePage(7);
    for (size_t i = 0; i < pages; ++i) {
      const Html page(i, nearIdentical ? NearCopy(base, 100 + i) : GeneratePage(100 + i));
      corpus.push_back(RelativeNodeKeys(page.nodes));
    }
  }
  return corpus;
}

void BM_DiffAllPairs(benchmark::State& state) {
  const bool nearIdentical = state.range(0) == 1;
  const std::vector<Keys>& corpus = Corpus(nearIdentical, static_cast<size_t>(state.range(1)));
  size_t keys = 0;
  for (const Keys& page : corpus) keys += page.size();
  size_t peak = 0;
  size_t changes = 0;
  for (auto _ : state) {
    const size_t before = g_current.load();
    g_peak.store(before);
    std::vector<PairDiff> pairs = DiffAllPairs(corpus);
    benchmark::DoNotOptimize(pairs.data());
    peak = g_peak.load() - before;
    changes = 0;
    for (const PairDiff& pair : pairs) changes += pair.changes.size();
  }
  state.counters["nodes_per_page"] = static_cast<double>(keys) / corpus.size();
  state.counters["peak_MB"] = peak / 1e6;
  state.counters["changes_per_pair"] =
      static_cast<double>(changes) / (corpus.size() * (corpus.size() - 1));
  state.SetLabel(nearIdentical ? "near-identical" : "unrelated");
}

BENCHMARK(BM_DiffAllPairs)
    ->ArgNames({"near", "pages"})
    ->Args({1, 50})
    ->Args({1, 200})
    ->Args({0, 50})
    ->Args({0, 200})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
