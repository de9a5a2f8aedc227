// Inclusion lookups with the substring automaton against the plain scan (every stored string
// searched in the text), and regular-expression lookups in the session's match context against
// a temporary context per search, with heap allocations per lookup.
//   Include/<stored strings>/<text KiB>, IncludeScan/<stored>/<text KiB>
//   Regexes/<patterns>/<text KiB>/<1: session context, 0: temporary>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <list>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio_report.h"
#include "engine/data_providers/include.h"
#include "engine/data_providers/regexes.h"
#include "engine/data_providers/session_resources.h"

namespace {

std::atomic<size_t> g_allocations{0};

std::string Word(std::mt19937& random) {
  std::string word(4 + random() % 8, 'a');
  for (char& c : word) c = static_cast<char>('a' + random() % 26);
  return word;
}

// Page-like text of words; every 64th stored phrase is planted once.
std::string Text(size_t bytes, const std::vector<std::string>& plant) {
  std::mt19937 random(3);
  std::string text;
  size_t next = 0;
  while (text.size() < bytes) {
    text += Word(random);
    text += ' ';
    if (random() % 512 == 0 && next < plant.size()) text += plant[next++ * 64 % plant.size()];
  }
  return text;
}

std::vector<std::string> Phrases(size_t count) {
  std::mt19937 random(5);
  std::vector<std::string> phrases;
  for (size_t i = 0; i < count; ++i) phrases.push_back(Word(random) + " " + Word(random));
  return phrases;
}

const std::string& CachedText(size_t kib, const std::vector<std::string>& plant) {
  static std::map<std::pair<size_t, size_t>, std::string> texts;
  auto& text = texts[{kib, plant.size()}];
  if (text.empty()) text = Text(kib << 10, plant);
  return text;
}

void BM_Include(benchmark::State& state) {
  const auto phrases = Phrases(state.range(0));
  phishing::data_providers::Include include;
  for (const auto& p : phrases) include.Add({p, false, {}});
  const std::string& text = CachedText(state.range(1), phrases);
  std::list<phishing::IDataProvider::Item> out;
  include.Find("warm", 0, out);  // builds the automaton before timing
  size_t found = 0;
  for (auto _ : state) {
    out.clear();
    include.Find(text, 0, out);
    found = out.size();
  }
  state.counters["found"] = static_cast<double>(found);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_IncludeScan(benchmark::State& state) {
  const auto phrases = Phrases(state.range(0));
  const std::string& text = CachedText(state.range(1), phrases);
  size_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (const auto& p : phrases) found += text.find(p) != std::string::npos;
  }
  state.counters["found"] = static_cast<double>(found);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_Regexes(benchmark::State& state) {
  const auto words = Phrases(state.range(0));
  phishing::data_providers::Regexes regexes;
  for (const auto& w : words) regexes.Add({"(?i).*" + w + ".*", false, {}});
  const std::string& text = CachedText(state.range(1), words);
  const phishing::SessionResources resources;
  const bool session = state.range(2) != 0;
  std::list<phishing::IDataProvider::Item> out;
  regexes.FindWithResources(text, &resources, 0, out);  // warm
  const size_t before = g_allocations.load();
  for (auto _ : state) {
    out.clear();
    regexes.FindWithResources(text, session ? &resources : nullptr, 0, out);
  }
  state.counters["found"] = static_cast<double>(out.size());
  // Each answer item takes two blocks (list node, value text); the rest is the lookup's own.
  state.counters["own allocs/lookup"] =
      benchmark::Counter((static_cast<double>(g_allocations.load() - before) -
                          2.0 * static_cast<double>(out.size() * state.iterations())) /
                         static_cast<double>(state.iterations()));
}

BENCHMARK(BM_Include)
    ->ArgsProduct({{100, 1000, 10000}, {10, 1024, 10240}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IncludeScan)
    ->ArgsProduct({{100, 1000}, {10, 1024, 10240}})
    ->Args({10000, 10})
    ->Args({10000, 1024})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Regexes)
    ->ArgsProduct({{10, 100, 1000}, {100, 1024}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

// Counts every malloc of the process, the regular-expression library's included (glibc).
extern "C" void* __libc_malloc(size_t size);
extern "C" void* malloc(size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}

int main(int argc, char** argv) {
  return mardel_bench::RunWithRatios(argc, argv, {{"BM_Include", "BM_IncludeScan"}});
}
