// Load of a generated database set (10,000 V2 rules, 1,000,000 data records, 100,000 hash
// records) into the engine compiler, phase by phase: the rule file, the hash file, the data file,
// TakeEngineParts (analyser, V1 list, every V2 tree converted and its patterns JIT-compiled), and
// the whole load with TakeEngineParts. The baseline is the same reading into a sink that drops
// everything, so the compile cost shows apart from the parse cost. Peak memory is the highest
// number of live heap bytes during the timed work, above what was live before it. Inputs are
// made and the results destroyed outside the timed work.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "bench/heap_counter.h"
#include "bench/ratio_report.h"
#include "engine/compiler/database_reader.h"
#include "engine/compiler/engine_compiler.h"
#include "engine/compiler/json_writer.h"
#include "engine/compiler/memory_file_input.h"
#include "engine/compiler/rule_file_writer.h"
#include "tools/database_builder/database_builder.h"

namespace {

using namespace phishing::compiler;

constexpr size_t kRulesV2 = 10000;
constexpr size_t kHashRecords = 100000;

// Every operation does nothing: what the readers cost on their own.
class DroppingCompiler : public Compiler {
 public:
  void SetDatabaseInfo(const phishing::DatabaseInfo&) override {}
  void SetDatabaseInfo(phishing::DatabaseInfo&&) override {}
  void AddHashRecord(const HashRecord&) override {}
  void AddHashRecord(HashRecord&&) override {}
  void UpdateHashRecord(const HashRecord&) override {}
  void AddDataRecord(std::string_view, const DataRecord&) override {}
  void AddDataRecord(std::string_view, DataRecord&&) override {}
  void UpdateDataRecord(std::string_view, const DataRecord&) override {}
  void AddTemplate(const TemplateInfo&) override {}
  void AddTemplate(TemplateInfo&&) override {}
  void AddRule(const RuleRecord&) override {}
  void AddRule(RuleRecord&&) override {}
  void AddRuleV2(RuleRecordV2&&) override {}
  void AddTriggeredRule(const RuleSamples&) override {}
  void AddTriggeredRule(RuleSamples&&) override {}
  void AddMapEntry(const std::string&, const MapKeyValue&) override {}
};

// A rule over a builtin match, a custom feature on the URL and a pattern over the URL path
// compared with the page titles: one JIT compilation per rule.
std::string Tree(size_t rule) {
  const std::string id = std::to_string(rule);
  const std::string custom =
      R"({"self":{"type":"FeatureCustom","nameFeature":"url_words","checks":["include"],)"
      R"("nameParameters":"substrings","inputItemNames":["url"],"calculationId":"calc)" +
      std::to_string(rule % 100) + R"("}})";
  const std::string regex =
      R"({"self":{"type":"OperatorRegex","regex":"(?i)/login-)" + id +
      R"(-([a-z]+)[0-9]{2,4}"},"subnodes":[{"self":{"type":"PLRValue","input":"URL.PATH"}}]})";
  return R"({"self":{"type":"OperatorOr"},"subnodes":[{"self":{"type":"OperatorAnd"},)"
         R"("subnodes":[{"self":{"type":"FeatureBuiltin","name":"matchHasSubstringsNormalized"}},)"
         R"({"self":{"type":"OperatorNot"},"subnodes":[)" +
         custom + R"(]}]},{"self":{"type":"OperatorStrin"},"subnodes":[)" + regex +
         R"(,{"self":{"type":"PLRValue","input":"HTML.HEAD.TITLES"}}]}]})";
}

std::string RuleFile() {
  Json::Value document;
  WriteDatabaseInfo(document, phishing::DatabaseInfo{8, 1700000000, "bench"});
  for (size_t rule = 0; rule < kRulesV2; ++rule) {
    Json::Value object;
    object["n"] = "rule-v2-" + std::to_string(rule);
    object["v"] = 1;
    if (rule % 3 == 0) {
      object["s"] = 1;
      object["c"] = 0.5;
    }
    object["o"].append("Bank " + std::to_string(rule % 97));
    object["m"] = Tree(rule);
    document["rules_v2"].append(std::move(object));
  }
  return ostrel::mardel::statistics::WriteJson(document, false);
}

std::string HashFile() {
  std::vector<HashRecord> records(kHashRecords);
  uint64_t state = 0x9E3779B97F4A7C15u;
  for (size_t i = 0; i < records.size(); ++i) {
    for (Digest* digest : {&records[i].htmlHash, &records[i].normalizedHtmlHash}) {
      for (uint8_t& byte : *digest) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        byte = static_cast<uint8_t>(state >> 56);
      }
    }
    records[i].silent = i % 10 == 0;
    if (i % 4 == 0) records[i].extraFields[phishing::ExtraFieldID::phishkit] = {"kit"};
  }
  return database_builder::BuildHashFile(records);
}

// 1,000,000 records: host names, exact URLs, substrings and a thousand patterns.
std::string DataFile() {
  struct Share {
    const char* provider;
    uint8_t check;
    size_t count;
  };
  const Share shares[] = {
      {"trusted_domains", 3, 400000}, {"skip_trusted_domains", 0, 200000},
      {"substrings", 2, 200000},      {"urls", 0, 199000},
      {"substrings", 1, 1000},
  };
  std::vector<database_builder::Provider> providers;
  for (const Share& share : shares) {
    database_builder::Provider& provider = providers.emplace_back();
    provider.name = share.provider;
    for (size_t i = 0; i < share.count; ++i) {
      DataItem item;
      const std::string n = std::to_string(i);
      switch (share.check) {
        case 3:
          item.value = "host" + n + ".bank" + std::to_string(i % 1000) + ".example";
          break;
        case 1:
          item.value = "^https?://[a-z]+\\.phish" + n + "\\.example/";
          break;
        default:
          item.value = std::string(share.provider) + "-value-" + n;
      }
      item.check = share.check;
      if (i % 5 == 0) {
        item.extraFields[phishing::ExtraFieldID::organizations] = {"Org " + std::to_string(i % 97)};
      }
      provider.items.push_back(std::move(item));
    }
  }
  return database_builder::BuildDataFile(providers);
}

struct DatabaseFiles {
  std::string rule = RuleFile();
  std::string hash = HashFile();
  std::string data = DataFile();
};

const DatabaseFiles& Files() {
  static const DatabaseFiles files;
  return files;
}

enum Phase : int64_t { kRuleFile, kHashFile, kDataFile, kWholeLoad };

struct Inputs {
  std::unique_ptr<FileInput> rule = std::make_unique<MemoryFileInput>(Files().rule);
  std::unique_ptr<FileInput> hash = std::make_unique<MemoryFileInput>(Files().hash);
  std::unique_ptr<FileInput> data = std::make_unique<MemoryFileInput>(Files().data);
};

template <class Sink>
void RunPhase(Phase phase, Inputs& inputs, Sink& sink, EngineParts& parts) {
  switch (phase) {
    case kRuleFile: {
      DatabaseReader reader(std::move(inputs.rule), std::move(inputs.hash), std::move(inputs.data),
                            nullptr);
      reader.ReadRuleFile(sink);
      break;
    }
    case kHashFile:
      DatabaseReader().ReadHashFile(*inputs.hash, sink);
      break;
    case kDataFile:
      DatabaseReader().ReadDataFile(*inputs.data, sink);
      break;
    case kWholeLoad: {
      DatabaseReader reader(std::move(inputs.rule), std::move(inputs.hash), std::move(inputs.data),
                            nullptr);
      reader.Load(sink);
      if constexpr (std::is_same_v<Sink, EngineCompiler>) parts = sink.TakeEngineParts();
      break;
    }
  }
}

const char* PhaseName(Phase phase) {
  static const char* const names[] = {"rule file", "hash file", "data file",
                                      "whole load + TakeEngineParts"};
  return names[phase];
}

// `retained` is negative when the work released more than it kept (the consumed inputs).
void ReportPeak(benchmark::State& state, size_t peak, double retained) {
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["retained_MB"] = retained / 1e6;
}

template <class Sink>
void BM_Phase(benchmark::State& state) {
  const Phase phase = static_cast<Phase>(state.range(0));
  size_t peak = 0;
  double retained = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto inputs = std::make_unique<Inputs>();
    auto sink = std::make_unique<Sink>(nullptr);
    EngineParts parts;
    const size_t before = mardel_bench::ResetHeapPeak();
    state.ResumeTiming();

    RunPhase(phase, *inputs, *sink, parts);

    state.PauseTiming();
    peak = mardel_bench::PeakHeapBytes() - before;
    retained = static_cast<double>(mardel_bench::LiveHeapBytes()) - static_cast<double>(before);
    parts = EngineParts();
    sink.reset();
    inputs.reset();
    state.ResumeTiming();
  }
  ReportPeak(state, peak, retained);
  state.SetLabel(PhaseName(phase));
}

// The dropping sink takes the same constructor argument as the engine compiler.
class Dropping : public DroppingCompiler {
 public:
  explicit Dropping(std::nullptr_t) {}
};

void BM_Parse(benchmark::State& state) { BM_Phase<Dropping>(state); }
void BM_Compile(benchmark::State& state) { BM_Phase<EngineCompiler>(state); }
BENCHMARK(BM_Parse)->DenseRange(kRuleFile, kWholeLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compile)->DenseRange(kRuleFile, kWholeLoad)->Unit(benchmark::kMillisecond);

// TakeEngineParts alone, over a compiler that holds the set's rules.
void BM_TakeEngineParts(benchmark::State& state) {
  size_t peak = 0;
  double retained = 0;
  size_t converted = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto compiler = std::make_unique<EngineCompiler>(nullptr);
    {
      Inputs inputs;
      EngineParts unused;
      RunPhase(kRuleFile, inputs, *compiler, unused);
    }
    const size_t before = mardel_bench::ResetHeapPeak();
    state.ResumeTiming();

    EngineParts parts = compiler->TakeEngineParts();

    state.PauseTiming();
    peak = mardel_bench::PeakHeapBytes() - before;
    retained = static_cast<double>(mardel_bench::LiveHeapBytes()) - static_cast<double>(before);
    converted = parts.rulesV2->size();
    parts = EngineParts();
    compiler.reset();
    state.ResumeTiming();
  }
  ReportPeak(state, peak, retained);
  state.counters["rules_v2"] = static_cast<double>(converted);
}
BENCHMARK(BM_TakeEngineParts)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const DatabaseFiles& files = Files();  // the fixture, outside every timed iteration
  std::printf("set: rule file %.1f MB, hash file %.1f MB, data file %.1f MB\n",
              static_cast<double>(files.rule.size()) / 1e6,
              static_cast<double>(files.hash.size()) / 1e6,
              static_cast<double>(files.data.size()) / 1e6);
  return mardel_bench::RunWithRatios(
      argc, argv, {{"BM_Compile", "BM_Parse"}, {"BM_TakeEngineParts", "BM_Parse/3"}});
}
