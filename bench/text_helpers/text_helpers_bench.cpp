// Throughput of line normalisation and UTF-8 decoding over a 10 MiB page-like text, against a
// plain copy of the same bytes. Counts the allocations made per iteration.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <string>

#include "bench/ratio_report.h"
#include "utils/lines.h"
#include "utils/utf.h"

// The replacement operators below pair malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
// Grows with each call of the operator new below, from whatever code in the program makes it, so
// the loops take the difference of two readings and never the absolute value.
std::atomic<size_t> g_allocations{0};
}  // namespace

void* operator new(size_t size) {
  // Relaxed order is enough, since the counter is a plain tally that orders no other memory
  // access.
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would look like a failure here, so a request for zero bytes
  // asks for one.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

constexpr size_t kTextSize = 10 * 1024 * 1024;

// Indented lines of ASCII words with Cyrillic, CJK and emoji words mixed in, some empty lines.
const std::string& Text() {
  // Built once, on the first call, with a fixed seed, so all benchmarks read the same bytes. They
  // call Text() before their loops, which keeps the building out of the timings.
  static const std::string text = [] {
    const char* words[] = {"login",
                           "password",
                           "<div class=\"x\">",
                           "\xD0\xB2\xD1\x85\xD0\xBE\xD0\xB4",
                           "\xE7\x99\xBB\xE5\xBD\x95",
                           "\xF0\x9F\x94\x92",
                           "account",
                           "\t"};
    std::mt19937 random(7);
    std::string out;
    out.reserve(kTextSize + 64);
    while (out.size() < kTextSize) {
      out.append(random() % 8, ' ');
      for (unsigned n = random() % 12; n > 0; --n) {
        out.append(words[random() % 8]);
        out.push_back(' ');
      }
      // About one line in four gets a further bare "\n", which gives an empty line and mixes both
      // kinds of line ending.
      out.append(random() % 4 == 0 ? "\r\n\n" : "\r\n");
    }
    // The last line usually overshoots the size. The cut can fall inside a multi-byte character or
    // between "\r" and "\n", so the helpers may meet an incomplete end.
    out.resize(kTextSize);
    return out;
  }();
  return text;
}

void Report(benchmark::State& state, size_t allocations) {
  // Counts input bytes, whatever the size of the output: 5 iterations report 52,428,800 bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Text().size()));
  state.counters["allocs/iter"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

void BM_CopyBaseline(benchmark::State& state) {
  const std::string& text = Text();
  std::string buffer(text.size(), '\0');
  size_t allocations = 0;
  for (auto _ : state) {
    size_t before = g_allocations.load();
    std::memcpy(buffer.data(), text.data(), text.size());
    benchmark::DoNotOptimize(buffer.data());
    // Makes the compiler treat the copied bytes as observed; otherwise it could drop the memcpy.
    benchmark::ClobberMemory();
    allocations += g_allocations.load() - before;
  }
  Report(state, allocations);
}

void BM_NormalizeLinesCopy(benchmark::State& state) {
  const std::string& text = Text();
  size_t allocations = 0;
  for (auto _ : state) {
    size_t before = g_allocations.load();
    // The result is created and destroyed within the iteration, so its allocation and release are
    // timed too.
    std::string normalized = utils::NormalizeLinesCopy(text);
    benchmark::DoNotOptimize(normalized.data());
    allocations += g_allocations.load() - before;
  }
  Report(state, allocations);
}

// Each iteration restores the text with a memcpy (timed; subtract the baseline).
void BM_NormalizeLinesInPlace(benchmark::State& state) {
  const std::string& text = Text();
  std::string buffer;
  buffer.reserve(text.size());
  size_t allocations = 0;
  for (auto _ : state) {
    // Without this, later iterations would get text that is already normalised.
    buffer.assign(text);
    // Read after the restore, so that only allocations made by the normalisation count.
    size_t before = g_allocations.load();
    utils::NormalizeLinesInPlace(buffer);
    allocations += g_allocations.load() - before;
    benchmark::DoNotOptimize(buffer.data());
  }
  Report(state, allocations);
}

void BM_Utf8ToUtf32(benchmark::State& state) {
  const std::string& text = Text();
  size_t allocations = 0;
  for (auto _ : state) {
    size_t before = g_allocations.load();
    std::u32string decoded = utils::Utf8ToUtf32(text);
    benchmark::DoNotOptimize(decoded.data());
    allocations += g_allocations.load() - before;
  }
  Report(state, allocations);
}

BENCHMARK(BM_CopyBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalizeLinesCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalizeLinesInPlace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8ToUtf32)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The strings repeat the registered function names, so renaming a benchmark means changing its
  // pair here.
  return mardel_bench::RunWithRatios(argc, argv,
                                     {{"BM_NormalizeLinesCopy", "BM_CopyBaseline"},
                                      {"BM_NormalizeLinesInPlace", "BM_CopyBaseline"},
                                      {"BM_Utf8ToUtf32", "BM_CopyBaseline"}});
}
