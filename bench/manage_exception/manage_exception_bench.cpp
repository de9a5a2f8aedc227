// Cost of the host-boundary conversion inside a catch handler, without a record and with an
// accepting tracer, and the heap blocks each call takes (counter "allocs"). Baseline: the
// bare rethrow-and-catch of the exception in flight.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <stdexcept>

#include "bench/ratio_report.h"
#include "host_api/tova/itracer.h"
#include "tova/rtl/basic_string.h"
#include "tova/rtl/error_handling/check_exceptions.h"
#include "tova/rtl/error_handling/manage_exception.h"
#include "tova/rtl/result_codes.h"
#include "version/source/version.h"

// Every heap block of the process is counted (glibc lets a program replace these four).
extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* block, size_t size);
extern "C" void __libc_free(void* block);

namespace {
// Constant-initialised, so the count is already valid for allocations made by static constructors
// that run before main.
std::atomic<size_t> g_allocations{0};
}  // namespace

// Forwards straight to glibc's own allocator. Nothing in here may allocate, since that would call
// this same function again without end.
extern "C" void* malloc(size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
// Each call counts as one block, even when glibc resizes the old block where it stands.
extern "C" void* realloc(void* block, size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(block, size);
}
// Not counted: the counter tells how many blocks were taken, not how many are still held.
extern "C" void free(void* block) { __libc_free(block); }

namespace {

// Accepts every record into a fixed buffer and drops it on commit.
class DiscardingTracer : public tova::ITracer {
 public:
  // The count is constant because the tracer is a local of Convert. No Release may destroy it.
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  tova::result_code_t QueryInterface(tova::iid_t, void** out) override {
    *out = nullptr;
    return tova::eInterfaceNotSupported;
  }
  tova::result_code_t AllocRecord(uint32_t, char** record, size_t size) override {
    // A request above 4096 bytes is refused and leaves *record untouched. Each accepted record
    // gets the same buffer, so a second one taken before the first is committed would overwrite
    // it.
    if (size > sizeof(m_buffer)) return tova::eOutOfMemory;
    *record = m_buffer;
    return tova::sOk;
  }
  tova::result_code_t CommitRecord(char*, size_t length) override {
    benchmark::DoNotOptimize(length);
    return tova::sOk;
  }

 private:
  char m_buffer[4096];
};

constexpr tova::source_location kAt{"engine/data_providers/database_loader.cpp", 313};

void ThrowCheckResult() {
  throw tova::CheckResultFailedException(kAt, tova::eBasesCorrupted,
                                         tova::string16_t(u"Can't open database file"));
}
void ThrowRuntimeError() { throw std::runtime_error("connection reset by peer"); }
void ThrowVersionFailure() { tova::version::ParseVersion("21.25.x.0"); }

// The exception is built once, before the timed loop. The bare throw inside raises that same
// object again and is valid only while the outer handler is active; with no exception in flight it
// would end the process.
template <void (*kThrow)()>
void Baseline(benchmark::State& state) {
  try {
    kThrow();
  } catch (...) {
    for (auto _ : state) {
      try {
        throw;
      } catch (const std::exception& e) {
        // Only types derived from std::exception are caught here. Another type would leave the
        // outer handler and the benchmark with it.
        benchmark::DoNotOptimize(&e);
      }
    }
  }
}

template <void (*kThrow)(), bool kTracer>
void Convert(benchmark::State& state) {
  DiscardingTracer tracer;
  tova::ITracer* target = kTracer ? &tracer : nullptr;
  try {
    // Has to throw: the loop stands in the handler, so a kThrow that returned would measure
    // nothing.
    kThrow();
  } catch (...) {
    // Read inside the handler, so the blocks taken by the throw itself are left out. The counter
    // covers the whole process, so other threads must stay quiet during the loop. For example,
    // 3,000 blocks over 1,000 iterations are reported as 3.
    const size_t before = g_allocations.load();
    for (auto _ : state) benchmark::DoNotOptimize(tova::ManageException(target, nullptr));
    const size_t blocks = g_allocations.load() - before;
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(blocks) / static_cast<double>(state.iterations()));
  }
}

BENCHMARK_TEMPLATE(Baseline, ThrowCheckResult);
BENCHMARK_TEMPLATE(Convert, ThrowCheckResult, false);
BENCHMARK_TEMPLATE(Convert, ThrowCheckResult, true);
BENCHMARK_TEMPLATE(Baseline, ThrowRuntimeError);
BENCHMARK_TEMPLATE(Convert, ThrowRuntimeError, false);
BENCHMARK_TEMPLATE(Convert, ThrowRuntimeError, true);
BENCHMARK_TEMPLATE(Convert, ThrowVersionFailure, false);
BENCHMARK_TEMPLATE(Convert, ThrowVersionFailure, true);

}  // namespace

// The ThrowVersionFailure runs have no Baseline and so stand in no pair here.
int main(int argc, char** argv) {
  return mardel_bench::RunWithRatios(
      argc, argv,
      {{"Convert<ThrowCheckResult*", "Baseline<ThrowCheckResult>"},
       {"Convert<ThrowRuntimeError*", "Baseline<ThrowRuntimeError>"}});
}
