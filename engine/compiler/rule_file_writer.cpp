/*
 * Builds a rule document in memory and writes it out as compact JSON. WriteDatabaseInfo must run
 * first, because it sets "templates" and "rules" to empty arrays and would drop entries added
 * earlier. The other document writers each append one entry to a section, in call order, and
 * WriteJsonOutput comes last. The "maps" and "rules_v2" sections appear only once something is
 * appended to them.
 */
#include "engine/compiler/rule_file_writer.h"

#include "engine/compiler/json_writer.h"
#include "engine/compiler/node_json.h"
#include "utils/hex.h"

namespace phishing {
namespace compiler {

namespace {

Json::Value DigestText(const Digest& digest) { return utils::ToHex(digest.data(), digest.size()); }

// "s", "w" and the extra fields, common to both rule generations.
void WriteAttributes(Json::Value& object, Volume volume, Color color,
                     const ExtraFieldList& fields) {
  // Loud and Black, the zero values, are expressed by leaving the member out.
  if (volume == Volume::Silent) object["s"] = 1;
  if (color == Color::White) object["w"] = 1;
  WriteExtraFields(object, fields);
}

}  // namespace

void WriteDatabaseInfo(Json::Value& document, const DatabaseInfo& info) {
  document["db_version"] = 3;
  // ReadDatabaseInfo prefers this member to "db_version", so this is the version a reader gets
  // back.
  document["db_ver"] = static_cast<Json::UInt64>(info.version);
  document["db_timestamp"] = static_cast<Json::UInt64>(info.timestamp);
  document["db_commit"] = info.commit;
  document["templates"] = Json::Value(Json::arrayValue);
  document["rules"] = Json::Value(Json::arrayValue);
}

void WriteTemplate(Json::Value& document, const TemplateInfo& info) {
  Json::Value entry(Json::objectValue);
  entry["n"] = info.name;
  entry["t"] = DigestText(info.structureDigest);
  entry["c"] = DigestText(info.digest);
  Json::Value& values = entry["v"] = Json::Value(Json::arrayValue);
  for (const TemplateInfo::Value& value : info.values) {
    Json::Value item(Json::objectValue);
    item["i"] = value.index;
    // "v" is written only beside "c", matching ReadTemplate, which ignores the texts of an item
    // without a digest.
    if (value.digest) {
      item["c"] = DigestText(*value.digest);
      Json::Value& texts = item["v"] = Json::Value(Json::arrayValue);
      for (const std::string& text : value.texts) texts.append(text);
    }
    values.append(std::move(item));
  }
  document["templates"].append(std::move(entry));
}

void WriteMap(Json::Value& document, const std::string& mapName,
              const std::vector<MapKeyValue>& entries) {
  Json::Value map(Json::objectValue);
  map["name"] = mapName;
  Json::Value& data = map["data"] = Json::Value(Json::objectValue);
  // A repeated key keeps its last value: ("k", "1") then ("k", "2") leaves one member "2". At
  // least one entry is needed, as ReadMapEntry throws on a map with empty data.
  for (const MapKeyValue& entry : entries) data[entry.first] = entry.second;
  document["maps"].append(std::move(map));
}

void WriteRuleV1(Json::Value& document, const RuleRecord& rule) {
  Json::Value object(Json::objectValue);
  object["n"] = rule.name;
  WriteAttributes(object, rule.volume, rule.color, rule.extraFields);
  Json::Value& matches = object["m"] = Json::Value(Json::arrayValue);
  for (const std::string& match : rule.matches) matches.append(match);
  object["v"] = rule.version;
  document["rules"].append(std::move(object));
}

void WriteRuleV2(Json::Value& document, const RuleRecordV2& rule) {
  Json::Value object(Json::objectValue);
  object["n"] = rule.name;
  WriteAttributes(object, rule.volume, rule.color, rule.extraFields);
  // Tests whether a rate is set, not its value, so a rate of 0 is still written.
  if (rule.sampleRate) object["c"] = *rule.sampleRate;
  if (rule.sampleDataTypes.test(0)) object["e"] = "1";
  object["r"] = static_cast<uint32_t>(rule.priority);
  if (rule.tree) {
    Json::Value tree;
    WriteNode(*rule.tree, tree);
    // The tree is stored as JSON text inside a string, not as a nested object, so a reader has to
    // parse "m" a second time.
    object["m"] = ostrel::mardel::statistics::WriteJson(tree, false);
  }
  object["v"] = rule.version;
  document["rules_v2"].append(std::move(object));
}

void WriteExtraFields(Json::Value& object, const ExtraFieldList& fields) {
  for (const auto& [id, texts] : fields) {
    const extra_fields::Mapping& mapping = extra_fields::GetMappingById(id);
    // With the texts "a" and "b", a multi-valued field becomes ["a","b"] and a single-valued one
    // just "a". With no texts the first gives an empty array and the second no member at all.
    if (mapping.multiValued) {
      Json::Value& array = object[mapping.shortName] = Json::Value(Json::arrayValue);
      for (const std::string& text : texts) array.append(text);
    } else if (!texts.empty()) {
      object[mapping.shortName] = texts.front();
    }
  }
}

void WriteJsonOutput(const Json::Value& document, FileOutput& output) {
  std::string text = ostrel::mardel::statistics::WriteJson(document, false);
  // Passes exactly the bytes of the text, without a terminating NUL.
  output.Write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace compiler
}  // namespace phishing
