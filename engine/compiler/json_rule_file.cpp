/*
 * Turns a parsed rule document into plain records. The constructor parses the whole input into one
 * tree, and the cursors point into that tree, so it must not change while one is in use.
 * ReadTemplate and ReadMapEntry hand out one record per call and an empty optional at the end.
 * Both move the array index only after an entry has been read, so a call that throws leaves the
 * index where it was.
 */
#include "engine/compiler/json_rule_file.h"

#include <cstring>
#include <stdexcept>

#include "engine/compiler/json_input.h"
#include "utils/message_builder.h"

namespace phishing {
namespace compiler {

namespace {

uint8_t HexValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  MessageBuilder message;
  // The cast through unsigned char gives codes 128 to 255 for high bytes even where char is
  // signed.
  message.Append("Illegal character in hex digest: ")
      .AppendNumber(static_cast<uint32_t>(static_cast<unsigned char>(c)));
  throw std::runtime_error(message.TakeText());
}

// A string member, up to its first NUL; the library's error for any other value.
Digest ReadStringDigest(const Json::Value& value) {
  const char* text = value.asCString();
  // The test keeps strlen off a null pointer; length 0 then fails the size check in ReadHexDigest.
  return ReadHexDigest(text, text == nullptr ? 0 : std::strlen(text));
}

bool HasElements(const Json::Value& value) {
  return (value.isObject() || value.isArray()) && value.size() != 0;
}

}  // namespace

JsonRuleFile::JsonRuleFile(std::unique_ptr<FileInput> input, uint32_t highestRuleVersion,
                           std::shared_ptr<ml::ITracer2> tracer)
    : m_tracer(std::move(tracer)), m_highestRuleVersion(highestRuleVersion) {
  if (!input) throw std::invalid_argument("No rule file input");
  ParseJsonInput(m_root, *input);
}

DatabaseInfo ReadDatabaseInfo(const Json::Value& root) {
  DatabaseInfo info;
  info.version = root["db_version"].asUInt();
  const Json::Value& version = root["db_ver"];
  // A present db_ver wins even when it is 0. db_version has already been converted, so a value of
  // the wrong type there throws in either case.
  if (!version.isNull()) info.version = version.asUInt();
  info.timestamp = root["db_timestamp"].asUInt();
  info.commit = root["db_commit"].asString();
  return info;
}

ArrayCursor::ArrayCursor(const Json::Value& value) : array(&value) {
  if (!value.isArray()) throw std::runtime_error("Json value should be an array");
}

std::optional<TemplateInfo> ReadTemplate(ArrayCursor& cursor) {
  if (cursor.index >= cursor.array->size()) return std::nullopt;
  const Json::Value& entry = (*cursor.array)[cursor.index];
  TemplateInfo info;
  info.name = entry["n"].asString();
  info.structureDigest = ReadStringDigest(entry["t"]);
  info.digest = ReadStringDigest(entry["c"]);
  for (const Json::Value& item : entry["v"]) {
    TemplateInfo::Value value;
    value.index = item["i"].asUInt();
    // Without "c" the digest stays unset and "v" is not looked at.
    if (item.isMember("c")) {
      std::string digest = item["c"].asString();
      value.digest = ReadHexDigest(digest.data(), digest.size());
      for (const Json::Value& text : item["v"]) value.texts.push_back(text.asString());
    }
    info.values.push_back(std::move(value));
  }
  ++cursor.index;
  return info;
}

Digest ReadHexDigest(const char* text, size_t length) {
  Digest digest{};
  // Must precede the loop, which reads text[0] to text[63].
  if (length != 2 * digest.size()) throw std::runtime_error("Wrong hash digest size!");
  for (size_t i = 0; i < digest.size(); ++i) {
    uint8_t high = HexValue(text[2 * i]);
    // For the digits "a3" high is 10 and the low digit 3: 10 << 4 | 3 = 163.
    digest[i] = static_cast<uint8_t>(high << 4 | HexValue(text[2 * i + 1]));
  }
  return digest;
}

std::optional<MapEntry> ReadMapEntry(MapCursor& cursor) {
  if (cursor.index >= cursor.array->size()) return std::nullopt;
  const Json::Value& map = (*cursor.array)[cursor.index];
  MapEntry result;
  result.mapName = map["name"].asString();
  if (result.mapName.empty()) throw std::runtime_error("Map name cannot be empty");
  const Json::Value& data = map["data"];
  if (!HasElements(data)) throw std::runtime_error("Map cannot be empty");
  if (!cursor.position) cursor.position = data.begin();
  Json::Value::const_iterator& position = *cursor.position;
  result.key = position.name();
  result.value = position->asString();
  // With members "a" and "b", the first call returns "a" and leaves the position at "b"; the
  // second returns "b", clears the position and steps to the next map, which then starts at its
  // own begin().
  if (++position == data.end()) {
    cursor.position.reset();
    ++cursor.index;
  }
  return result;
}

}  // namespace compiler
}  // namespace phishing
