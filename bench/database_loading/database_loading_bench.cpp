// Database loading through the session factory: SetStorage of a set with 100,000 data records
// from the fake host's storage (wall time and stream calls), against the database reader and
// engine built over the same files in memory (the baseline). Then CreateSession latency on four
// threads while updates of that set load and replace the engine, against the same without
// updates. The fixture is built before any benchmark runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/ratio_report.h"
#include "engine/compiler/database_reader.h"
#include "engine/compiler/engine_compiler.h"
#include "engine/compiler/memory_file_input.h"
#include "engine/mardel_session_factory.h"
#include "engine/rms/record_management.h"
#include "engine/roulette.h"
#include "host_api/app_core/journal_info.h"
#include "host_api/app_core/object_state.h"
#include "host_api/ostrel/html_session.h"
#include "source/component/service/create_session_factory.h"
#include "testing/fake_host/fake_host.h"
#include "testing/fake_host/fake_storage.h"
#include "tools/database_builder/database_builder.h"
#include "tova/object/object_ptr.h"

namespace {

using app_core::service_manager::IStorageObjectState;
using app_core::service_manager::IStorageUpdateDelegate;

constexpr size_t kRecords = 100000;

const database_builder::DatabaseSet& Set() {
  static const database_builder::DatabaseSet set = [] {
    database_builder::DatabaseSet built = database_builder::BuildDatabaseSetFromText(R"({
      "rules": {"db_version": 1, "db_timestamp": 1, "db_commit": "bench", "templates": [],
                "rules": [{"n": "phish", "v": 1, "w": 0, "s": 0,
                           "m": ["matchHasSubstringsNormalized"]}]}})");
    database_builder::Provider substrings;
    substrings.name = "substrings";
    for (size_t i = 0; i < kRecords; ++i) {
      phishing::compiler::DataItem item;
      item.value = "phrase number " + std::to_string(i) + " of the bench";
      item.check = 2;
      substrings.items.push_back(std::move(item));
    }
    built.data = database_builder::BuildDataFile({substrings});
    return built;
  }();
  return set;
}

void Put(fake_host::FakeStorage& storage) {
  storage.Put(u"mardel_rule.dat", Set().rule);
  storage.Put(u"mardel_hash.dat", Set().hash);
  storage.Put(u"mardel_data.dat", Set().data);
}

// A fake host with the storage's stream factory and one session factory.
struct Host {
  Host() {
    host.tracer.SetMaxLevel(300);
    host.locator.Register(app_core::service_manager::IStorageIoFactory::IID, storage.AsIoFactory());
    Put(storage);
    factory = tova::ObjectPtr<ostrel::mardel::ISessionFactory3>::Adopt(
        ostrel::mardel::CreateSessionFactory(host.locator.AsPrimary()));
    factory->QueryInterface(IStorageObjectState::IID, storageState.put_void());
    factory->QueryInterface(IStorageUpdateDelegate::IID, update.put_void());
  }

  fake_host::FakeStorage storage;
  fake_host::FakeHost host;
  tova::ObjectPtr<ostrel::mardel::ISessionFactory3> factory;
  tova::ObjectPtr<IStorageObjectState> storageState;
  tova::ObjectPtr<IStorageUpdateDelegate> update;
};

uint64_t StreamCalls(fake_host::FakeStorage& storage) {
  uint64_t calls = 0;
  for (fake_host::FakeStream* stream : storage.Streams()) {
    for (auto op : {fake_host::FakeStream::Op::kRead, fake_host::FakeStream::Op::kSeek,
                    fake_host::FakeStream::Op::kGetPosition, fake_host::FakeStream::Op::kGetSize}) {
      calls += stream->Calls(op);
    }
  }
  return calls;
}

void BM_LoadBases(benchmark::State& state) {
  uint64_t calls = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto host = std::make_unique<Host>();
    state.ResumeTiming();
    if (host->storageState->SetStorage(&host->storage) != 0) state.SkipWithError("load failed");
    state.PauseTiming();
    calls = StreamCalls(host->storage);
    host.reset();
    state.ResumeTiming();
  }
  state.counters["iio_calls"] = static_cast<double>(calls);
  state.counters["records"] = static_cast<double>(kRecords);
}
BENCHMARK(BM_LoadBases)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReaderFromMemory(benchmark::State& state) {
  for (auto _ : state) {
    phishing::compiler::EngineCompiler compiler(false, nullptr);
    phishing::compiler::DatabaseReader reader(
        std::make_unique<phishing::compiler::MemoryFileInput>(Set().rule),
        std::make_unique<phishing::compiler::MemoryFileInput>(Set().hash),
        std::make_unique<phishing::compiler::MemoryFileInput>(Set().data), nullptr);
    reader.Load(compiler);
    const phishing::compiler::EngineParts parts = compiler.TakeEngineParts();
    auto engine = std::make_shared<phishing::MardelSessionFactory>(
        parts.analyser, parts.rules, parts.rulesV2, compiler.GetDatabaseInfo(),
        phishing::MakeRoulette(), phishing::rms::MakeRecordManagementServiceStub(), nullptr);
    benchmark::DoNotOptimize(engine);
  }
}
BENCHMARK(BM_ReaderFromMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

// CreateSession on four threads, 2,000 sessions each; with range(0) a fifth thread loads and
// swaps in the set again and again (VerifyUpdate then HandleUpdate) meanwhile.
void BM_CreateSessionLatency(benchmark::State& state) {
  const bool updating = state.range(0) != 0;
  Host host;
  host.storageState->SetStorage(&host.storage);
  std::vector<double> latencies;
  for (auto _ : state) {
    std::atomic<bool> stop{false};
    std::thread updater;
    if (updating) {
      updater = std::thread([&] {
        app_core::service_manager::JournalInfo journal;
        journal.entries.push_back({u"mardel_data.dat", 0});
        while (!stop.load()) {
          host.update->VerifyUpdate(&host.storage, &journal);
          host.update->HandleUpdate(&host.storage, &journal);
        }
      });
    }
    std::vector<std::vector<double>> perThread(4);
    std::vector<std::thread> threads;
    for (auto& mine : perThread) {
      threads.emplace_back([&host, &mine] {
        for (int i = 0; i < 2000; ++i) {
          const auto start = std::chrono::steady_clock::now();
          tova::ObjectPtr<ostrel::mardel::IHtmlSession> session;
          host.factory->CreateSession("https://bench.example/", nullptr, nullptr, true,
                                      session.put());
          session.reset();
          mine.push_back(
              std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                  .count());
        }
      });
    }
    for (auto& thread : threads) thread.join();
    stop = true;
    if (updater.joinable()) updater.join();
    for (auto& mine : perThread) latencies.insert(latencies.end(), mine.begin(), mine.end());
  }
  std::sort(latencies.begin(), latencies.end());
  state.counters["p50_us"] = latencies[latencies.size() / 2];
  state.counters["p99_us"] = latencies[latencies.size() * 99 / 100];
  state.SetLabel(updating ? "during updates" : "no update");
}
BENCHMARK(BM_CreateSessionLatency)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  Set();  // the fixture, outside every timed iteration
  return mardel_bench::RunWithRatios(argc, argv,
                                     {{"BM_LoadBases", "BM_ReaderFromMemory"},
                                      {"BM_CreateSessionLatency/1", "BM_CreateSessionLatency/0"}});
}
