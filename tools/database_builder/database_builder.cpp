/*
 * Turns a JSON description into the three database files, held as strings until WriteDatabaseSet
 * stores them. The text is parsed, BuildDatabaseSet converts its entries to records and providers,
 * and the block-file writers serialize these into a body. Section then frames each body with a
 * header and an end byte. A bad entry throws, so no partly built set is returned.
 */
#include "tools/database_builder/database_builder.h"

#include <json/reader.h>
#include <json/writer.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "engine/compiler/extra_fields.h"
#include "utils/files.h"
#include "utils/hex.h"

namespace database_builder {

namespace {

using phishing::ExtraFieldList;

// The header takes 1 + 4 + 4 + 4 = 13 bytes and the end byte one more, so a 10-byte body gives a
// 24-byte section. The stored size counts the body alone.
std::string Section(const std::string& body) {
  std::string section;
  phishing::compiler::StringFileOutput output(section);
  phishing::compiler::WriteUInt8(output, 8);
  output.Write(reinterpret_cast<const uint8_t*>("ZUVO"), 4);
  phishing::compiler::WriteUInt32(output, 8);
  phishing::compiler::WriteUInt32(output, static_cast<uint32_t>(body.size()));
  // Appended directly to the string that `output` writes into, so the header has to be written
  // first.
  section += body;
  section.push_back('\x09');
  return section;
}

// The loop follows the registry, not the JSON, so a field name the registry lacks is ignored
// without an error. A single value becomes a list of one, and an empty array still creates an
// entry with no values.
ExtraFieldList ReadFields(const Json::Value& fields) {
  ExtraFieldList list;
  if (fields.isNull()) return list;
  if (!fields.isObject()) throw std::runtime_error("\"fields\" must be an object");
  for (const auto& mapping : phishing::compiler::extra_fields::GetRegistry().mappings) {
    const Json::Value& values = fields[mapping.name];
    if (values.isNull()) continue;
    std::vector<std::string>& target = list[mapping.id];
    if (values.isArray()) {
      for (const Json::Value& value : values) target.push_back(value.asString());
    } else {
      target.push_back(values.asString());
    }
  }
  return list;
}

// A missing hash gives an all-zero digest, which BuildDatabaseSet treats as "not given". Text that
// is present must decode to exactly the digest's size.
phishing::compiler::Digest ReadDigest(const Json::Value& text) {
  phishing::compiler::Digest digest{};
  if (text.isNull()) return digest;
  std::vector<uint8_t> bytes = utils::FromHexToBytes(text.asString());
  if (bytes.size() != digest.size()) throw std::runtime_error("a hash needs 64 hexadecimal digits");
  std::copy(bytes.begin(), bytes.end(), digest.begin());
  return digest;
}

}  // namespace

std::string BuildHashFile(const std::vector<phishing::compiler::HashRecord>& records) {
  std::string body;
  phishing::compiler::HashFileWriter writer(
      std::make_unique<phishing::compiler::StringFileOutput>(body));
  for (const auto& record : records) writer.WriteRecordSized(record);
  // The end record belongs to the body, so it must be written before Section measures and copies
  // it.
  writer.WriteEndRecord();
  return Section(body);
}

std::string BuildDataFile(const std::vector<Provider>& providers) {
  std::string body;
  phishing::compiler::DataFileWriter writer(
      std::make_unique<phishing::compiler::StringFileOutput>(body));
  for (const Provider& provider : providers)
    writer.WriteProviderSized(provider.name, provider.items);
  writer.WriteEnd();
  return Section(body);
}

DatabaseSet BuildDatabaseSet(const Json::Value& description) {
  if (!description.isObject()) throw std::runtime_error("the description must be a JSON object");
  DatabaseSet set;
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  // Without "rules" the rule file is an empty object, "{}", not "null".
  set.rule =
      Json::writeString(writer, description["rules"].isNull() ? Json::Value(Json::objectValue)
                                                              : description["rules"]);

  std::vector<phishing::compiler::HashRecord> records;
  // Iterating a missing "hashes" visits nothing; the hash file then holds just its end record
  // inside the section.
  for (const Json::Value& entry : description["hashes"]) {
    phishing::compiler::HashRecord record;
    record.htmlHash = ReadDigest(entry["html"]);
    record.normalizedHtmlHash = ReadDigest(entry["normalized"]);
    record.silent = entry["silent"].asBool();
    record.extraFields = ReadFields(entry["fields"]);
    phishing::compiler::Digest zero{};
    // One hash is enough. Since a missing hash reads as zeros, spelling out 64 zeros counts as
    // giving none.
    if (record.htmlHash == zero && record.normalizedHtmlHash == zero) {
      throw std::runtime_error("a hash record needs a non-zero \"html\" or \"normalized\" hash");
    }
    records.push_back(std::move(record));
  }
  set.hash = BuildHashFile(records);

  std::vector<Provider> providers;
  for (const Json::Value& entry : description["providers"]) {
    Provider provider{entry["name"].asString(), {}};
    for (const Json::Value& item : entry["items"]) {
      phishing::compiler::DataItem data;
      data.value = item["value"].asString();
      const unsigned check = item["check"].asUInt();
      // Tested before the cast, which would wrap 256 to 0; 255 is the largest value accepted. A
      // missing "check" reads as 0.
      if (check > 0xFF) throw std::runtime_error("\"check\" must fit in one byte");
      data.check = static_cast<uint8_t>(check);
      data.silent = item["silent"].asBool();
      data.extraFields = ReadFields(item["fields"]);
      provider.items.push_back(std::move(data));
    }
    providers.push_back(std::move(provider));
  }
  set.data = BuildDataFile(providers);
  return set;
}

DatabaseSet BuildDatabaseSetFromText(const std::string& descriptionJson) {
  Json::CharReaderBuilder builder;
  Json::Value description;
  std::string errors;
  std::istringstream in(descriptionJson);
  if (!Json::parseFromStream(builder, in, &description, &errors)) {
    throw std::runtime_error("invalid description: " + errors);
  }
  return BuildDatabaseSet(description);
}

std::string ReadDescriptionFile(const std::string& path) {
  std::error_code error;
  std::ifstream in;
  // A directory can be opened as a stream on some platforms, so it is ruled out first. The stream
  // then stays closed and the path is reported as unreadable, like a missing file.
  if (std::filesystem::is_regular_file(path, error)) in.open(path, std::ios::binary);
  std::ostringstream text;
  if (in.is_open()) text << in.rdbuf();
  if (!in.is_open() || in.bad()) throw std::runtime_error("cannot read " + path);
  if (text.str().empty()) throw std::runtime_error("empty description: " + path);
  return text.str();
}

void WriteDatabaseSet(const DatabaseSet& set, const std::string& directory) {
  utils::WriteFile(directory + "/" + kRuleFileName, set.rule);
  utils::WriteFile(directory + "/" + kHashFileName, set.hash);
  utils::WriteFile(directory + "/" + kDataFileName, set.data);
}

}  // namespace database_builder
