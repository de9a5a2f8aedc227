// phishing::compiler::Compiler: the sink that receives everything the database reader reads,
// one operation per kind of database content. Filled by one thread during a load.
#ifndef ENGINE_COMPILER_COMPILER_H_
#define ENGINE_COMPILER_COMPILER_H_

#include <string>
#include <string_view>
#include <utility>

#include "engine/compiler/records.h"

namespace phishing {

struct DatabaseInfo;

namespace compiler {

struct TemplateInfo;
struct RuleRecord;
struct RuleRecordV2;
struct RuleSamples;

// The (key text, value text) of one character-map entry as the sink receives it.
using MapKeyValue = std::pair<std::string, std::string>;

class Compiler {
 public:
  virtual ~Compiler() = default;

  virtual void SetDatabaseInfo(const DatabaseInfo& info) = 0;
  virtual void SetDatabaseInfo(DatabaseInfo&& info) = 0;
  virtual void AddHashRecord(const HashRecord& record) = 0;
  virtual void AddHashRecord(HashRecord&& record) = 0;
  virtual void UpdateHashRecord(const HashRecord& record) = 0;
  virtual void AddDataRecord(std::string_view providerName, const DataRecord& record) = 0;
  virtual void AddDataRecord(std::string_view providerName, DataRecord&& record) = 0;
  virtual void UpdateDataRecord(std::string_view providerName, const DataRecord& record) = 0;
  virtual void AddTemplate(const TemplateInfo& info) = 0;
  virtual void AddTemplate(TemplateInfo&& info) = 0;
  virtual void AddRule(const RuleRecord& rule) = 0;
  virtual void AddRule(RuleRecord&& rule) = 0;
  virtual void AddRuleV2(RuleRecordV2&& rule) = 0;
  virtual void AddTriggeredRule(const RuleSamples& samples) = 0;
  virtual void AddTriggeredRule(RuleSamples&& samples) = 0;
  virtual void AddMapEntry(const std::string& mapName, const MapKeyValue& entry) = 0;
  // The sink's last operation is called by nothing in the module and is left out here.
};

}  // namespace compiler
}  // namespace phishing

#endif  // ENGINE_COMPILER_COMPILER_H_
