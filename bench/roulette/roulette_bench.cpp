// Spin(0.5) of one shared roulette on 1 and 8 threads (the cost of its lock under contention),
// beside a bare MT19937-64 draw on one thread.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "engine/roulette.h"

namespace {

std::shared_ptr<phishing::IRoulette> g_roulette;

void BM_BareDraw(benchmark::State& state) {
  std::mt19937_64 generator(5489);
  for (auto _ : state) benchmark::DoNotOptimize(generator());
}

void BM_Spin(benchmark::State& state) {
  if (state.thread_index() == 0) g_roulette = phishing::detail::MakeSeededRoulette(5489);
  // The other threads wait for the setup at the first iteration's barrier.
  for (auto _ : state) benchmark::DoNotOptimize(g_roulette->Spin(0.5));
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_BareDraw);
BENCHMARK(BM_Spin)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
