// A Compiler that records what the readers hand it, for tests and fuzzers.
#ifndef ENGINE_COMPILER_TESTS_RECORDING_COMPILER_H_
#define ENGINE_COMPILER_TESTS_RECORDING_COMPILER_H_

#include <string>
#include <utility>
#include <vector>

#include "engine/compiler/compiler.h"
#include "engine/compiler/database_info.h"
#include "engine/compiler/rule_records.h"
#include "engine/compiler/template_info.h"
#include "engine/compiler/triggered_rules.h"

namespace phishing {
namespace compiler {

// Each call appends one short string to events, which gives the overall order. Records are also
// stored in the vector for their kind, except for updates and map entries, and the index there
// counts that kind alone: in a full load of ten events the last one is data[1]. The copying
// overloads make a copy and pass it to the same private helper as the moving ones, so apart from
// SetDatabaseInfo both forms leave the same trace.
class RecordingCompiler : public Compiler {
 public:
  // The reader hands the identity over with the copying form; the moving one is told apart.
  void SetDatabaseInfo(const DatabaseInfo& info) override { Info(DatabaseInfo(info), "info"); }
  // An expected list that starts with "info" fails if this overload is used instead of the copying
  // one.
  void SetDatabaseInfo(DatabaseInfo&& info) override { Info(std::move(info), "info (moved)"); }
  void AddHashRecord(const HashRecord& record) override { Hash(HashRecord(record)); }
  void AddHashRecord(HashRecord&& record) override { Hash(std::move(record)); }
  // Updates leave an event only; the record is dropped.
  void UpdateHashRecord(const HashRecord&) override { events.push_back("update-hash"); }
  void AddDataRecord(std::string_view name, const DataRecord& record) override {
    Data(name, DataRecord(record));
  }
  void AddDataRecord(std::string_view name, DataRecord&& record) override {
    Data(name, std::move(record));
  }
  void UpdateDataRecord(std::string_view, const DataRecord&) override {
    events.push_back("update-data");
  }
  void AddTemplate(const TemplateInfo& info) override { Template(TemplateInfo(info)); }
  void AddTemplate(TemplateInfo&& info) override { Template(std::move(info)); }
  void AddRule(const RuleRecord& rule) override { Rule(RuleRecord(rule)); }
  void AddRule(RuleRecord&& rule) override { Rule(std::move(rule)); }
  void AddRuleV2(RuleRecordV2&& rule) override {
    events.push_back("rule-v2");
    rulesV2.push_back(std::move(rule));
  }
  void AddTriggeredRule(const RuleSamples& samples) override { Triggered(RuleSamples(samples)); }
  void AddTriggeredRule(RuleSamples&& samples) override { Triggered(std::move(samples)); }
  void AddMapEntry(const std::string& map, const MapKeyValue& entry) override {
    // The entry is kept in the event text alone, for example "map lowercase A=a".
    events.push_back("map " + map + " " + entry.first + "=" + entry.second);
  }

  std::vector<std::string> events;
  std::vector<HashRecord> hashes;
  std::vector<std::pair<std::string, DataRecord>> data;
  std::vector<DatabaseInfo> infos;
  std::vector<TemplateInfo> templates;
  std::vector<RuleRecord> rules;
  std::vector<RuleRecordV2> rulesV2;
  std::vector<RuleSamples> triggered;

 private:
  // The label comes from the caller because the two SetDatabaseInfo forms must stay
  // distinguishable.
  void Info(DatabaseInfo&& info, const char* event) {
    events.push_back(event);
    infos.push_back(std::move(info));
  }
  void Template(TemplateInfo&& info) {
    events.push_back("template");
    templates.push_back(std::move(info));
  }
  void Rule(RuleRecord&& rule) {
    events.push_back("rule");
    rules.push_back(std::move(rule));
  }
  void Triggered(RuleSamples&& samples) {
    events.push_back("triggered");
    triggered.push_back(std::move(samples));
  }
  void Hash(HashRecord&& record) {
    events.push_back("hash");
    hashes.push_back(std::move(record));
  }
  void Data(std::string_view name, DataRecord&& record) {
    events.push_back("data");
    // The name is copied since a string_view does not own its characters, and the caller's buffer
    // may be gone when the test looks.
    data.emplace_back(std::string(name), std::move(record));
  }
};

}  // namespace compiler
}  // namespace phishing

#endif  // ENGINE_COMPILER_TESTS_RECORDING_COMPILER_H_
