// Database loading through the session factory: SetStorage of a set with 100,000 data records
// from the fake host's storage (wall time and stream calls; the load builds the providers'
// indexes), against the database reader and engine built over the same files in memory (the
// baseline). Then CreateSession latency on four threads while updates of that set load and
// replace the engine, against the same without updates. Then the first page check after a load
// against a later check of the same page, over sets of 100,000 and 400,000 substrings and
// patterns, with the resident memory of the process after the load and after the first check.
// The fixtures are built before any benchmark runs.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/page_text.h"
#include "bench/ratio_report.h"
#include "bench/syllables.h"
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

// `count` data records under "substrings": two-word phrases under "include" and, one in a
// hundred, a pattern of two words under "regex-default"; one V1 rule over the substring match.
const database_builder::DatabaseSet& PhraseSet(size_t count) {
  static std::map<size_t, database_builder::DatabaseSet> sets;
  database_builder::DatabaseSet& set = sets[count];
  if (!set.rule.empty()) return set;
  set = database_builder::BuildDatabaseSetFromText(R"({
    "rules": {"db_version": 1, "db_timestamp": 1, "db_commit": "bench", "templates": [],
              "rules": [{"n": "phish", "v": 1, "w": 0, "s": 0,
                         "m": ["matchHasSubstringsNormalized"]}]}})");
  std::mt19937 random(3);
  database_builder::Provider substrings;
  substrings.name = "substrings";
  for (size_t i = 0; i < count; ++i) {
    phishing::compiler::DataItem item;
    const std::string first = mardel_bench::Syllables(random, 2 + random() % 2);
    const std::string second = mardel_bench::Syllables(random, 2 + random() % 2);
    item.value = i % 100 == 0 ? "(?i).*" + first + ".{0,20}" + second + ".*" : first + " " + second;
    item.check = i % 100 == 0 ? 1 : 2;
    substrings.items.push_back(std::move(item));
  }
  set.data = database_builder::BuildDataFile({substrings});
  return set;
}

const std::string& CheckedPage() {
  static const std::string page = bench::PageText(64 << 10);
  return page;
}

void Put(fake_host::FakeStorage& storage, const database_builder::DatabaseSet& set) {
  storage.Put(u"mardel_rule.dat", set.rule);
  storage.Put(u"mardel_hash.dat", set.hash);
  storage.Put(u"mardel_data.dat", set.data);
}

// A fake host with the storage's stream factory and one session factory.
struct Host {
  explicit Host(const database_builder::DatabaseSet& set = Set()) {
    host.tracer.SetMaxLevel(300);
    host.locator.Register(app_core::service_manager::IStorageIoFactory::IID, storage.AsIoFactory());
    Put(storage, set);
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

// One page through a traffic session of the host's current engine, up to its verdict.
void CheckPage(Host& host) {
  tova::ObjectPtr<ostrel::mardel::IHtmlSession> session;
  if (host.factory->CreateSession("https://bench.example/", nullptr, nullptr, true,
                                  session.put()) != 0) {
    std::abort();
  }
  const std::string& page = CheckedPage();
  const auto* bytes = reinterpret_cast<const uint8_t*>(page.data());
  session->AddHtmlChunk({bytes, bytes + page.size()});
  ostrel::mardel::HtmlSessionVerdict verdict;
  if (session->GetVerdict(&verdict) != 0) std::abort();
  benchmark::DoNotOptimize(verdict.phishingDetected);
}

double ResidentMiB() {
  long pages = 0;
  long resident = 0;
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr || std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) std::abort();
  std::fclose(statm);
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
         (1024.0 * 1024.0);
}

// The first check of a page on an engine just loaded; the load itself is not timed.
void BM_FirstCheck(benchmark::State& state) {
  const database_builder::DatabaseSet& set = PhraseSet(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    auto host = std::make_unique<Host>(set);
    if (host->storageState->SetStorage(&host->storage) != 0) state.SkipWithError("load failed");
    state.ResumeTiming();
    CheckPage(*host);
    state.PauseTiming();
    host.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstCheck)->Arg(100000)->Arg(400000)->Iterations(5)->Unit(benchmark::kMillisecond);

// A later check of the same page on the same engine.
void BM_LaterCheck(benchmark::State& state) {
  Host host(PhraseSet(static_cast<size_t>(state.range(0))));
  host.storageState->SetStorage(&host.storage);
  CheckPage(host);
  for (auto _ : state) CheckPage(host);
}
BENCHMARK(BM_LaterCheck)->Arg(100000)->Arg(400000)->Iterations(5)->Unit(benchmark::kMillisecond);

// The growth of the process's resident memory from a trimmed heap with the files in the host's
// storage: after SetStorage, and after the first page check.
void BM_Resident(benchmark::State& state) {
  const database_builder::DatabaseSet& set = PhraseSet(static_cast<size_t>(state.range(0)));
  double loaded = 0;
  double checked = 0;
  for (auto _ : state) {
    Host host(set);
    malloc_trim(0);
    const double before = ResidentMiB();
    host.storageState->SetStorage(&host.storage);
    loaded = ResidentMiB() - before;
    CheckPage(host);
    checked = ResidentMiB() - before;
  }
  state.counters["after_load_MiB"] = loaded;
  state.counters["after_first_check_MiB"] = checked;
}
BENCHMARK(BM_Resident)->Arg(100000)->Arg(400000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The fixtures, outside every timed iteration.
  Set();
  PhraseSet(100000);
  PhraseSet(400000);
  CheckedPage();
  return mardel_bench::RunWithRatios(argc, argv,
                                     {{"BM_LoadBases", "BM_ReaderFromMemory"},
                                      {"BM_CreateSessionLatency/1", "BM_CreateSessionLatency/0"},
                                      {"BM_FirstCheck", "BM_LaterCheck"}});
}
