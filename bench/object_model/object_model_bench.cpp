// Prefix tracer: a record above the level (refused inside, no host call), a committed 100-byte
// record through the prefix tracer against the same record straight to the host tracer.
// Reference counting: AddRef/Release pairs on one shared object against a plain atomic counter.
#include <atomic>
#include <cstring>
#include <vector>

#include "bench/ratio_report.h"
#include "benchmark/benchmark.h"
#include "host_api/tova/itracer.h"
#include "tova/object/ifaces.h"
#include "tova/object/object_impl.h"
#include "tova/rtl/basic_string.h"
#include "tova/trace/prefix_tracer.h"

namespace {

// A host tracer that costs almost nothing: one fixed buffer per thread, level 700.
class CheapTracer : public tova::ITracer, public tova::trace::ITraceLevelSource {
 public:
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  // The casts matter: the two bases lie at different addresses, and a void* keeps no type to
  // correct it later. Any iid other than that of the level source is answered with the ITracer
  // base. No reference is added, as the counts here are constant.
  tova::result_code_t QueryInterface(tova::iid_t iid, void** out) override {
    if (iid == tova::trace::ITraceLevelSource::IID) {
      *out = static_cast<tova::trace::ITraceLevelSource*>(this);
      return 0;
    }
    *out = static_cast<tova::ITracer*>(this);
    return 0;
  }
  tova::result_code_t AllocRecord(uint32_t level, char** record, size_t size) override {
    // A level equal to m_max passes, so 700 is accepted and 800 refused. A refusal leaves *record
    // as it was.
    if (level > m_max || size > sizeof(t_buffer))
      return static_cast<tova::result_code_t>(0x8000004a);
    *record = t_buffer;
    return 0;
  }
  tova::result_code_t CommitRecord(char* buffer, size_t length) override {
    benchmark::DoNotOptimize(buffer);
    benchmark::DoNotOptimize(length);
    return 0;
  }
  // Hands out the address of the level, not a copy. It stays valid as long as the tracer, here the
  // static g_host.
  const uint32_t* GetMaxLevel() override { return &m_max; }

 private:
  uint32_t m_max = 700;
  static thread_local char t_buffer[1024];
};
thread_local char CheapTracer::t_buffer[1024];

CheapTracer g_host;

// Asks for 512 bytes but fills and commits only 100. At a refused level it returns before the
// memset, so the disabled runs time nothing but the refused request.
void WriteRecord(tova::ITracer* tracer, uint32_t level) {
  char* record = nullptr;
  if (tracer->AllocRecord(level, &record, 512) != 0 || record == nullptr) return;
  std::memset(record, 'r', 100);
  tracer->CommitRecord(record, 100);
}

// The host tracer through an opaque pointer, as the module sees it.
tova::ITracer* OpaqueHost() {
  tova::ITracer* host = &g_host;
  // Makes the compiler forget that the pointer is &g_host. Otherwise it could resolve the virtual
  // calls at compile time and inline them, and the baseline would look too cheap.
  benchmark::DoNotOptimize(host);
  return host;
}

void BM_DisabledRecordPrefixTracer(benchmark::State& state) {
  // Made once before the loop and released after it, so neither its creation nor its destruction
  // falls into the timed part.
  tova::ITracer* tracer = tova::trace::MakePrefixTracer(OpaqueHost(), tova::string8_t("mardel: "));
  for (auto _ : state) WriteRecord(tracer, 800);
  tracer->Release();
}
BENCHMARK(BM_DisabledRecordPrefixTracer);

void BM_DisabledRecordHostTracer(benchmark::State& state) {
  tova::ITracer* host = OpaqueHost();
  for (auto _ : state) WriteRecord(host, 800);
}
BENCHMARK(BM_DisabledRecordHostTracer);

void BM_CommittedRecordPrefixTracer(benchmark::State& state) {
  tova::ITracer* tracer = tova::trace::MakePrefixTracer(OpaqueHost(), tova::string8_t("mardel: "));
  for (auto _ : state) WriteRecord(tracer, 700);
  tracer->Release();
}
BENCHMARK(BM_CommittedRecordPrefixTracer);

void BM_CommittedRecordHostTracer(benchmark::State& state) {
  tova::ITracer* host = OpaqueHost();
  for (auto _ : state) WriteRecord(host, 700);
}
BENCHMARK(BM_CommittedRecordHostTracer);

class IThing : public tova::IObject {
 public:
  static constexpr tova::iid_t IID = 0x4242;
};
class Thing : public tova::object::Ifaces<IThing> {};

IThing* g_shared = nullptr;
// Starts at 1, like an object with one owner. With 8 threads it moves between 1 and 9 and is back
// at 1 after the run.
std::atomic<uint32_t> g_plain{1};

void BM_AddRefReleaseShared(benchmark::State& state) {
  // Only thread 0 writes g_shared. The library holds all threads at the start of the loop until
  // each has arrived, so the others read the pointer after it is set. The reference kept here
  // stops the Release calls in the loop from reaching zero.
  if (state.thread_index() == 0) g_shared = tova::MakeObject<Thing>()->Primary();
  for (auto _ : state) {
    g_shared->AddRef();
    g_shared->Release();
  }
  // Threads also wait for each other at the end of the loop, so the last reference goes only when
  // no thread uses the object any more.
  if (state.thread_index() == 0) g_shared->Release();
}
// Wall-clock time, since the cost of interest is the contention between the threads.
BENCHMARK(BM_AddRefReleaseShared)->Threads(1)->Threads(8)->UseRealTime();

void BM_PlainAtomicPairShared(benchmark::State& state) {
  for (auto _ : state) {
    // The strongest ordering for both steps, so the baseline is a full atomic pair.
    g_plain.fetch_add(1, std::memory_order_seq_cst);
    g_plain.fetch_sub(1, std::memory_order_seq_cst);
  }
}
BENCHMARK(BM_PlainAtomicPairShared)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return mardel_bench::RunWithRatios(
      argc, argv,
      {{"BM_DisabledRecordPrefixTracer", "BM_DisabledRecordHostTracer"},
       {"BM_CommittedRecordPrefixTracer", "BM_CommittedRecordHostTracer"},
       {"BM_AddRefReleaseShared", "BM_PlainAtomicPairShared"}});
}
