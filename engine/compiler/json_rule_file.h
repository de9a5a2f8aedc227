// The JSON rule file: the parsed document, the database identity, the "templates" entries, the
// hexadecimal digests and the "maps" section, read one entry at a time through cursors over the
// document's arrays. The rule sections have their own cursor (rule_lists.h). A rule file belongs
// to one load on one thread.
//
// Layout: {"db_version": n, "db_ver": n, "db_timestamp": n, "db_commit": scalar,
//          "templates": [...], "rules": [...], "rules_v2": [...], "maps": [...]}
#ifndef ENGINE_COMPILER_JSON_RULE_FILE_H_
#define ENGINE_COMPILER_JSON_RULE_FILE_H_

#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/compiler/compiler.h"
#include "engine/compiler/database_info.h"
#include "engine/compiler/file_input.h"
#include "engine/compiler/records.h"
#include "engine/compiler/template_info.h"
#include "engine/ml_tracer.h"

namespace phishing {
namespace compiler {

class JsonRuleFile {
 public:
  // Parses the whole input (ParseJsonInput) and releases it at once, also when the parse fails.
  JsonRuleFile(std::unique_ptr<FileInput> input, uint32_t highestRuleVersion,
               std::shared_ptr<ml::ITracer2> tracer);

  const Json::Value& Root() const { return m_root; }
  const std::shared_ptr<ml::ITracer2>& Tracer() const { return m_tracer; }
  uint32_t HighestRuleVersion() const { return m_highestRuleVersion; }

 private:
  Json::Value m_root;
  std::shared_ptr<ml::ITracer2> m_tracer;
  uint32_t m_highestRuleVersion;
};

// "db_ver" (when present and not null) or "db_version", "db_timestamp", "db_commit".
DatabaseInfo ReadDatabaseInfo(const Json::Value& root);

// A position in a JSON array of the document, which must outlive the cursor. Throws
// std::runtime_error "Json value should be an array" over any other value.
struct ArrayCursor {
  explicit ArrayCursor(const Json::Value& value);

  const Json::Value* array;
  uint32_t index = 0;
};

// The entry at the cursor, or none at the end of the array.
std::optional<TemplateInfo> ReadTemplate(ArrayCursor& cursor);

// The 32 bytes of 64 hexadecimal digits of either case. std::runtime_error
// "Wrong hash digest size!" for another length, "Illegal character in hex digest: <code>" for a
// character that is no digit.
Digest ReadHexDigest(const char* text, size_t length);

// The cursor over "maps" and the position inside the current map's "data" (none between maps).
struct MapCursor : ArrayCursor {
  using ArrayCursor::ArrayCursor;

  std::optional<Json::Value::const_iterator> position;
};

// One member of one map.
struct MapEntry {
  std::string mapName;
  std::string key;
  std::string value;
};

// The next member of the current map, in the library's member order (ascending names); none
// after the last map. std::runtime_error "Map name cannot be empty", "Map cannot be empty".
std::optional<MapEntry> ReadMapEntry(MapCursor& cursor);

}  // namespace compiler
}  // namespace phishing

#endif  // ENGINE_COMPILER_JSON_RULE_FILE_H_
