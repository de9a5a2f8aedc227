/*
 * Converts between the JSON document and RuleSamples entries. Reading copies everything out in one
 * pass; the writer gathers entries in m_document through Add, and the inherited Write then outputs
 * them.
 */
#include "engine/compiler/triggered_rules.h"

namespace phishing {
namespace compiler {

std::vector<RuleSamples> ReadTriggeredRuleSamples(const Json::Value& document) {
  std::vector<RuleSamples> entries;
  for (const Json::Value& rule : document["rules"]) {
    RuleSamples entry;
    // A missing member reads as JSON null, whose text is empty and which iterates as an empty
    // array.
    entry.ruleName = rule["rule_name"].asString();
    for (const Json::Value& sample : rule["samples"]) {
      RuleSamples::Sample read;
      read.kind = sample["type"].asString() == "pos" ? SampleKind::Positive : SampleKind::Negative;
      read.path = sample["path"].asString();
      entry.samples.push_back(std::move(read));
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

TriggeredRulesWriter::TriggeredRulesWriter(std::unique_ptr<FileOutput> output)
    : JsonFileWriter(std::move(output)) {
  m_document["rules"] = Json::Value(Json::arrayValue);
}

void TriggeredRulesWriter::Add(const RuleSamples& entry) {
  Json::Value object(Json::objectValue);
  object["rule_name"] = entry.ruleName;
  // This reference points into object, so object may be moved away only after the loop has filled
  // the array.
  Json::Value& samples = object["samples"] = Json::Value(Json::arrayValue);
  for (const RuleSamples::Sample& sample : entry.samples) {
    Json::Value written(Json::objectValue);
    written["type"] = sample.kind == SampleKind::Positive ? "pos" : "neg";
    written["path"] = sample.path;
    samples.append(std::move(written));
  }
  m_document["rules"].append(std::move(object));
}

}  // namespace compiler
}  // namespace phishing
