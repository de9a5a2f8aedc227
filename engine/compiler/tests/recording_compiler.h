// A Compiler that records what the readers hand it, for tests and fuzzers.
#ifndef ENGINE_COMPILER_TESTS_RECORDING_COMPILER_H_
#define ENGINE_COMPILER_TESTS_RECORDING_COMPILER_H_

#include <string>
#include <utility>
#include <vector>

#include "engine/compiler/compiler.h"

namespace phishing {
namespace compiler {

class RecordingCompiler : public Compiler {
 public:
  void SetDatabaseInfo(const DatabaseInfo&) override { events.push_back("info"); }
  void SetDatabaseInfo(DatabaseInfo&&) override { events.push_back("info"); }
  void AddHashRecord(const HashRecord& record) override { Hash(HashRecord(record)); }
  void AddHashRecord(HashRecord&& record) override { Hash(std::move(record)); }
  void UpdateHashRecord(const HashRecord&) override { events.push_back("update-hash"); }
  void AddDataRecord(std::string_view name, const DataRecord& record) override { Data(name, DataRecord(record)); }
  void AddDataRecord(std::string_view name, DataRecord&& record) override { Data(name, std::move(record)); }
  void UpdateDataRecord(std::string_view, const DataRecord&) override { events.push_back("update-data"); }
  void AddTemplate(const TemplateInfo&) override { events.push_back("template"); }
  void AddTemplate(TemplateInfo&&) override { events.push_back("template"); }
  void AddRule(const RuleRecord&) override { events.push_back("rule"); }
  void AddRule(RuleRecord&&) override { events.push_back("rule"); }
  void AddRuleV2(RuleRecordV2&&) override { events.push_back("rule-v2"); }
  void AddTriggeredRule(const RuleSamples&) override { events.push_back("triggered"); }
  void AddTriggeredRule(RuleSamples&&) override { events.push_back("triggered"); }
  void AddMapEntry(const std::string& map, const MapEntry& entry) override {
    events.push_back("map " + map + " " + entry.first + "=" + entry.second);
  }

  std::vector<std::string> events;
  std::vector<HashRecord> hashes;
  std::vector<std::pair<std::string, DataRecord>> data;

 private:
  void Hash(HashRecord&& record) {
    events.push_back("hash");
    hashes.push_back(std::move(record));
  }
  void Data(std::string_view name, DataRecord&& record) {
    events.push_back("data");
    data.emplace_back(std::string(name), std::move(record));
  }
};

}  // namespace compiler
}  // namespace phishing

#endif  // ENGINE_COMPILER_TESTS_RECORDING_COMPILER_H_
