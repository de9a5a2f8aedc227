// The writer side of the rule file: builds a rule-file document from the records the readers
// produce, and JsonFileWriter, which serialises a document compactly into an output. Nothing in
// the module writes rule files; tools and tests do. One writer per document, one thread.
#ifndef ENGINE_COMPILER_RULE_FILE_WRITER_H_
#define ENGINE_COMPILER_RULE_FILE_WRITER_H_

#include <json/value.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/compiler/block_file_writer.h"
#include "engine/compiler/compiler.h"
#include "engine/compiler/database_info.h"
#include "engine/compiler/extra_fields.h"
#include "engine/compiler/rule_records.h"
#include "engine/compiler/template_info.h"

namespace phishing {
namespace compiler {

// "db_version" 3 (for readers that know only that key), "db_ver", "db_timestamp", "db_commit",
// and empty "templates" and "rules".
void WriteDatabaseInfo(Json::Value& document, const DatabaseInfo& info);
// Appends to "templates"; digests as lowercase hexadecimal.
void WriteTemplate(Json::Value& document, const TemplateInfo& info);
// Appends to "maps" {"name": mapName, "data": {key: value, ...}}.
void WriteMap(Json::Value& document, const std::string& mapName,
              const std::vector<MapKeyValue>& entries);
// Appends to "rules".
void WriteRuleV1(Json::Value& document, const RuleRecord& rule);
// Appends to "rules_v2"; "m" is the compact text of the written tree (left out without a tree).
void WriteRuleV2(Json::Value& document, const RuleRecordV2& rule);
// Short names of the registry; a multi-valued field as an array, a single-valued one as its
// first text when it has one.
void WriteExtraFields(Json::Value& object, const ExtraFieldList& fields);

// Serialises compactly ("commentStyle" "None", no indentation) and hands the bytes to the output.
void WriteJsonOutput(const Json::Value& document, FileOutput& output);

class JsonFileWriter {
 public:
  explicit JsonFileWriter(std::unique_ptr<FileOutput> output) : m_output(std::move(output)) {}
  virtual ~JsonFileWriter() = default;

  Json::Value& Document() { return m_document; }
  void Write() { WriteJsonOutput(m_document, *m_output); }

 protected:
  Json::Value m_document;

 private:
  std::unique_ptr<FileOutput> m_output;
};

}  // namespace compiler
}  // namespace phishing

#endif  // ENGINE_COMPILER_RULE_FILE_WRITER_H_
