// Load of a generated rule file of about 20 MB with 10,000 V2 rules through an in-memory input:
// the JSON parse of the file and the parses of the rules' tree texts alone (the baseline), and
// the whole rule-file step (parse, then every rule read, its node tree parsed and built, and
// handed to a compiler that keeps it). Peak memory is
// the highest number of live heap bytes during one iteration, above what was live before it.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/heap_counter.h"
#include "bench/ratio_report.h"
#include "engine/compiler/database_reader.h"
#include "engine/compiler/json_input.h"
#include "engine/compiler/json_writer.h"
#include "engine/compiler/memory_file_input.h"
#include "engine/compiler/node_json.h"
#include "engine/compiler/rule_file_writer.h"
#include "engine/compiler/tests/recording_compiler.h"

namespace {

using namespace phishing::compiler;

constexpr size_t kRules = 10000;

std::string Leaf(size_t rule, size_t i) {
  return R"({"self":{"type":"OperatorRegex","regex":"(?i).*login[0-9]{2,4}-)" +
         std::to_string(rule) + "-" + std::to_string(i) +
         R"(.*"},"subnodes":[{"self":{"type":"FeatureCustom","nameFeature":"feature)" +
         std::to_string(i) +
         R"(","checks":["regex","include"],"nameParameters":"parameters-of-the-feature",)" +
         R"("inputItemNames":["Html","Url","Title"],"calculationId":"calc)" + std::to_string(rule) +
         R"("}}]})";
}

std::string Tree(size_t rule) {
  std::string tree = Leaf(rule, 0);
  for (size_t i = 1; i < 5; ++i) {
    tree = std::string(i % 2 ? R"({"self":{"type":"OperatorOr"},"subnodes":[)"
                             : R"({"self":{"type":"OperatorAnd"},"subnodes":[)") +
           tree + "," + Leaf(rule, i) + "]}";
  }
  return tree;
}

const std::string& RuleFile() {
  static const std::string file = [] {
    Json::Value document;
    WriteDatabaseInfo(document, phishing::DatabaseInfo{8, 1700000000, "bench"});
    for (size_t rule = 0; rule < kRules; ++rule) {
      RuleRecordV2 record;
      record.name = "rule-v2-" + std::to_string(rule);
      record.version = 1 + static_cast<int32_t>(rule % 5);
      record.volume = rule % 3 == 0 ? phishing::Volume::Silent : phishing::Volume::Loud;
      record.sampleRate = 0.5;
      record.extraFields[phishing::ExtraFieldID::organizations] = {"Bank " +
                                                                   std::to_string(rule % 97)};
      record.tree = ReadNode(ParseJsonText(Tree(rule)));
      WriteRuleV2(document, record);
    }
    return ostrel::mardel::statistics::WriteJson(document, false);
  }();
  return file;
}

class KeepingCompiler : public RecordingCompiler {
 public:
  void AddRuleV2(RuleRecordV2&& rule) override { kept.push_back(std::move(rule)); }
  std::vector<RuleRecordV2> kept;
};

void Report(benchmark::State& state, size_t peak) {
  state.counters["file_MB"] = static_cast<double>(RuleFile().size()) / 1e6;
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["peak_per_file_byte"] =
      static_cast<double>(peak) / static_cast<double>(RuleFile().size());
}

void BM_ParseOnly(benchmark::State& state) {
  RuleFile();
  size_t peak = 0;
  for (auto _ : state) {
    const size_t before = mardel_bench::ResetHeapPeak();
    Json::Value root = ParseJsonText(RuleFile());
    benchmark::DoNotOptimize(root);
    peak = mardel_bench::PeakHeapBytes() - before;
  }
  Report(state, peak);
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

// The second part of the baseline: every rule's tree text parsed alone, no nodes built.
void BM_ParseTreeTexts(benchmark::State& state) {
  const Json::Value root = ParseJsonText(RuleFile());
  for (auto _ : state) {
    for (const Json::Value& rule : root["rules_v2"])
      benchmark::DoNotOptimize(ParseJsonText(rule["m"].asString()));
  }
  state.counters["file_MB"] = static_cast<double>(RuleFile().size()) / 1e6;
}
BENCHMARK(BM_ParseTreeTexts)->Unit(benchmark::kMillisecond);

void BM_LoadRuleFile(benchmark::State& state) {
  RuleFile();
  size_t peak = 0;
  size_t rules = 0;
  for (auto _ : state) {
    const size_t before = mardel_bench::ResetHeapPeak();
    KeepingCompiler compiler;
    DatabaseReader reader(std::make_unique<MemoryFileInput>(RuleFile()),
                          std::make_unique<MemoryFileInput>(""),
                          std::make_unique<MemoryFileInput>(""), nullptr);
    reader.ReadRuleFile(compiler);
    rules = compiler.kept.size();
    peak = mardel_bench::PeakHeapBytes() - before;
  }
  state.counters["rules"] = static_cast<double>(rules);
  Report(state, peak);
}
BENCHMARK(BM_LoadRuleFile)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return mardel_bench::RunWithRatios(argc, argv,
                                     {{"BM_LoadRuleFile", "BM_ParseOnly+BM_ParseTreeTexts"}});
}
