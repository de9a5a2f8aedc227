// Cost of a failed-check line when the tracer refuses its level versus when it accepts it, and
// of appending one character at a time to a framework string (against std::string).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/ratio_report.h"
#include "tova/rtl/basic_string.h"
#include "tova/trace/trace_check.h"

namespace {

// Hands out its one member buffer for each accepted record, so accepting costs no heap allocation,
// but a new record overwrites the previous one. Reference counting does nothing because the object
// lives on the benchmark's stack.
class BenchTracer : public tova::ITracer {
 public:
  explicit BenchTracer(bool accept) : m_accept(accept) {}
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  tova::result_code_t QueryInterface(tova::iid_t, void** out) override {
    *out = nullptr;
    return tova::eInterfaceNotSupported;
  }
  tova::result_code_t AllocRecord(uint32_t, char** record, size_t size) override {
    ++allocRecordCalls;
    // A request above the buffer's size is refused even in accepting mode: 4096 bytes pass, 4097
    // do not. The call has been counted by then, so refused requests show in the counter too.
    if (!m_accept || size > sizeof(m_buffer)) return tova::eNotMatched;
    *record = m_buffer;
    return tova::sOk;
  }
  tova::result_code_t CommitRecord(char* buffer, size_t length) override {
    // Nothing reads the finished record, so this keeps the compiler from discarding the work of
    // writing it.
    benchmark::DoNotOptimize(buffer);
    benchmark::DoNotOptimize(length);
    return tova::sOk;
  }
  size_t allocRecordCalls = 0;

 private:
  bool m_accept;
  char m_buffer[4096];
};

// Counts calls of Alloc alone; growth that goes through Realloc does not show in the counter.
class CountingAllocator : public tova::IAllocator {
 public:
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  tova::result_code_t QueryInterface(tova::iid_t, void** out) override {
    *out = nullptr;
    return tova::eInterfaceNotSupported;
  }
  void* Alloc(size_t size) override {
    ++allocs;
    return std::malloc(size);
  }
  void* Realloc(void* p, size_t size) override { return std::realloc(p, size); }
  void Free(void* p) override { std::free(p); }
  size_t allocs = 0;
};

constexpr tova::trace::CheckLocation kLocation = {
    "source/component/service/anti_phishing_service_impl", 745,
    "tova::QueryInterface(next, instance)", "TOVA_SUCCEEDED(_result)"};

void FailedCheckLine(benchmark::State& state, bool accept) {
  // One tracer serves all iterations, so its count is a total that the division below turns into
  // calls per line.
  BenchTracer tracer(accept);
  for (auto _ : state) {
    tova::trace::TraceCheckResultFailed(&tracer, kLocation, tova::eNotImplemented);
  }
  state.counters["AllocRecord/line"] =
      static_cast<double>(tracer.allocRecordCalls) / static_cast<double>(state.iterations());
}

void BM_FailedCheckLineRefused(benchmark::State& state) { FailedCheckLine(state, false); }
void BM_FailedCheckLineAccepted(benchmark::State& state) { FailedCheckLine(state, true); }
BENCHMARK(BM_FailedCheckLineRefused);
BENCHMARK(BM_FailedCheckLineAccepted);

constexpr size_t kAppends = 1000000;

void BM_AppendOneCharFrameworkString(benchmark::State& state) {
  // Declared outside the loop so that it outlives each string using it and sums the calls of all
  // iterations.
  CountingAllocator allocator;
  for (auto _ : state) {
    // A new string each time, so every run pays for growth from empty.
    tova::string8_t s(&allocator);
    for (size_t i = 0; i < kAppends; ++i) s.push_back('x');
    benchmark::DoNotOptimize(s.data());
  }
  state.counters["Allocs/run"] =
      static_cast<double>(allocator.allocs) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AppendOneCharFrameworkString)->Unit(benchmark::kMillisecond);

void BM_AppendOneCharStdString(benchmark::State& state) {
  for (auto _ : state) {
    std::string s;
    for (size_t i = 0; i < kAppends; ++i) s.push_back('x');
    benchmark::DoNotOptimize(s.data());
  }
}
BENCHMARK(BM_AppendOneCharStdString)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return mardel_bench::RunWithRatios(
      argc, argv,
      {{"BM_FailedCheckLineAccepted", "BM_FailedCheckLineRefused"},
       {"BM_AppendOneCharFrameworkString", "BM_AppendOneCharStdString"}});
}
