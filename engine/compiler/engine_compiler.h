// phishing::compiler::EngineCompiler: the module's Compiler. While the database reader runs it
// turns hash and data records into items of the matcher settings, passes templates and map
// entries on to the same settings and collects the database identity, the V1 and V2 rules and
// the triggered-rule samples. After the load TakeEngineParts builds the matches analyser over the
// settings and the engine's rule lists, converting every V2 node tree on the way.
//
// One compiler serves one load on one thread. Every failure (of the settings, of a check name, of
// a conversion) leaves as an exception and ends the load; the caller discards the compiler.
#ifndef ENGINE_COMPILER_ENGINE_COMPILER_H_
#define ENGINE_COMPILER_ENGINE_COMPILER_H_

#include <boost/core/noncopyable.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/analyser_matches.h"
#include "engine/analysis/rule_info.h"
#include "engine/compiler/compiler.h"
#include "engine/compiler/database_info.h"
#include "engine/compiler/rule_records.h"
#include "engine/compiler/template_info.h"
#include "engine/compiler/triggered_rules.h"
#include "engine/ml_tracer.h"

namespace phishing {
namespace compiler {

// What the engine of one loaded set is made of; shared read-only by the engine and its sessions.
struct EngineParts {
  std::shared_ptr<analysis::IAnalyserMatches> analyser;
  std::shared_ptr<std::vector<RuleInfo>> rules;
  std::shared_ptr<std::vector<RuleInfoV2>> rulesV2;
};

class EngineCompiler : public Compiler, private ml::Traceability, private boost::noncopyable {
 public:
  // `deoptimize` (audit mode) converts the And and Or nodes of V2 rules into the forms that
  // evaluate both operands. The tracer may be empty.
  EngineCompiler(bool deoptimize, std::shared_ptr<ml::ITracer2> tracer);
  explicit EngineCompiler(std::shared_ptr<ml::ITracer2> tracer);

  void SetDatabaseInfo(const DatabaseInfo& info) override;
  void SetDatabaseInfo(DatabaseInfo&& info) override;
  // Two items: the page digest under "html_hashes", then the normalised digest under
  // "html_hashes_normalized", both "equal" and "binary".
  void AddHashRecord(const HashRecord& record) override;
  void AddHashRecord(HashRecord&& record) override;
  void UpdateHashRecord(const HashRecord& record) override;
  // One "string" item under the provider and the record's check by name; a check byte without a
  // name throws "Incorrect data check type: <byte>" before the settings see anything.
  void AddDataRecord(std::string_view providerName, const DataRecord& record) override;
  void AddDataRecord(std::string_view providerName, DataRecord&& record) override;
  void UpdateDataRecord(std::string_view providerName, const DataRecord& record) override;
  void AddTemplate(const TemplateInfo& info) override;
  void AddTemplate(TemplateInfo&& info) override;
  // Traced at level 800 as "Adding rule <name>" ("Adding rule-v2 <name>").
  void AddRule(const RuleRecord& rule) override;
  void AddRule(RuleRecord&& rule) override;
  void AddRuleV2(RuleRecordV2&& rule) override;
  void AddTriggeredRule(const RuleSamples& samples) override;
  void AddTriggeredRule(RuleSamples&& samples) override;
  void AddMapEntry(const std::string& mapName, const MapKeyValue& entry) override;

  // Version 8, timestamp 0 and an empty commit until SetDatabaseInfo is called.
  DatabaseInfo GetDatabaseInfo() const;
  // Moves the settings and the rules out and builds the engine's parts from them. Once per load:
  // a second call finds no settings and the analyser throws "settings.get() == nullptr".
  EngineParts TakeEngineParts();
  std::vector<RuleSamples> TakeTriggeredRules();

 private:
  enum class ItemOperation { kAdd, kUpdate };

  void HandHashRecord(const HashRecord& record, ItemOperation operation);
  void HandDataRecord(std::string_view providerName, const IDataProvider::Item& item, uint8_t check,
                      ItemOperation operation);
  void HandItem(const std::string& providerName, const std::string& check,
                const std::string& dataType, const IDataProvider::Item& item,
                ItemOperation operation);
  void TraceAdding(const char* prefix, const std::string& name) const;

  DatabaseInfo m_databaseInfo;
  std::shared_ptr<analysis::AnalyserMatches::Settings> m_settings;
  std::vector<RuleRecord> m_rules;
  std::vector<RuleRecordV2> m_rulesV2;
  std::vector<RuleSamples> m_triggeredRules;
  bool m_deoptimize;
};

}  // namespace compiler
}  // namespace phishing

#endif  // ENGINE_COMPILER_ENGINE_COMPILER_H_
