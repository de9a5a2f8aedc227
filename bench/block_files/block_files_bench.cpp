// Load of a generated data file of about 60 MB (1,000,000 records) through an in-memory stream,
// with the read-ahead window and without it (every field read straight from the stream, the
// baseline). The file is built before any benchmark runs.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/ratio_report.h"
#include "engine/compiler/database_reader.h"
#include "engine/compiler/memory_file_input.h"
#include "engine/compiler/tests/recording_compiler.h"
#include "tools/database_builder/database_builder.h"

namespace {

using namespace phishing::compiler;

// Each record is counted and dropped, so the timing covers reading and decoding the file, not
// storing what came out of it.
class CountingCompiler : public RecordingCompiler {
 public:
  void AddDataRecord(std::string_view, DataRecord&&) override { ++records; }
  size_t records = 0;
};

// Built on the first call and kept for the life of the process, so later calls return the same
// string. Ten providers of 100,000 items each make the 1,000,000 records.
const std::string& DataFile() {
  static const std::string file = [] {
    std::vector<database_builder::Provider> providers(10);
    for (size_t p = 0; p < providers.size(); ++p) {
      providers[p].name = "provider" + std::to_string(p);
      for (size_t i = 0; i < 100000; ++i) {
        DataItem item;
        // Both indexes are part of the text, so no two values are equal: p = 3, i = 42 gives
        // "value-3-42" followed by twenty x.
        item.value = "value-" + std::to_string(p) + "-" + std::to_string(i) + std::string(20, 'x');
        item.check = 2;
        // The remainder leaves 97 distinct names, so each one recurs about a thousand times per
        // provider.
        item.extraFields[phishing::ExtraFieldID::organizations] = {"Organisation " +
                                                                   std::to_string(i % 97)};
        providers[p].items.push_back(std::move(item));
      }
    }
    return database_builder::BuildDataFile(providers);
  }();
  return file;
}

void BM_LoadDataFile(benchmark::State& state) {
  const bool buffered = state.range(0) != 0;
  size_t reads = 0;
  size_t records = 0;
  for (auto _ : state) {
    // Stream, compiler and reader are new in each iteration: a load starts at the beginning of the
    // file with its counts at zero.
    MemoryFileInput input(DataFile());
    CountingCompiler compiler;
    DatabaseReader reader;
    if (buffered) {
      reader.ReadDataFile(input, compiler);
    } else {
      // The direct path takes the two steps itself, and the legacy blocks have to be passed before
      // the sections can be read from the same stream.
      reader.SkipLegacyBlocks(input, DatabaseReader::BlockFileKind::kData);
      reader.ReadDataSections(input, compiler);
    }
    // Assigned, not summed, so the counters describe one load however many iterations ran.
    reads = input.ReadCalls();
    records = compiler.records;
  }
  state.counters["stream_reads"] = static_cast<double>(reads);
  state.counters["records"] = static_cast<double>(records);
  state.counters["MB"] = static_cast<double>(DataFile().size()) / 1e6;
  state.SetLabel(buffered ? "read-ahead" : "direct");
}
BENCHMARK(BM_LoadDataFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  DataFile();  // the fixture, outside every timed iteration
  // The names must be spelled as the library forms them, function name plus argument: /1 is the
  // read-ahead run and /0 the direct one.
  return mardel_bench::RunWithRatios(argc, argv, {{"BM_LoadDataFile/1", "BM_LoadDataFile/0"}});
}
