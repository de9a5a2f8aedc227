/*
 * Sorts what a load delivers into two places: the matcher settings, which take items, templates
 * and map entries at once, and member lists, where rules and samples wait. Hash and data records
 * both become provider items and meet in HandItem, which picks add or update. Rules have to wait
 * because converting a V2 tree needs the data providers, and those come from the analyser built
 * over the filled settings. TakeEngineParts therefore belongs after the last record, and it leaves
 * the compiler without settings or rules.
 */
#include "engine/compiler/engine_compiler.h"

#include <utility>

#include "engine/analysis/convert.h"
#include "engine/builtin_match.h"
#include "engine/compiler/data_check_type.h"
#include "utils/message_builder.h"

namespace phishing {
namespace compiler {
namespace {

constexpr int kRuleTraceLevel = 800;
const char kStringType[] = "string";
const char kBinaryType[] = "binary";

// The raw digest bytes, not hex digits. The length is passed explicitly so that a zero byte inside
// the digest does not cut the value short.
std::string DigestText(const Digest& digest) {
  return std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
}

// Takes its texts by value so that one helper serves both kinds of caller: the const overloads
// copy into it and the rvalue overloads move.
IDataProvider::Item SettingsItem(std::string value, bool silent, ExtraFieldList extraFields) {
  IDataProvider::Item item;
  item.value = std::move(value);
  item.silent = silent;
  item.extraFields = std::move(extraFields);
  return item;
}

}  // namespace

// The Traceability base is initialised before the members, so GetTracer() already returns the
// tracer when the settings are made, although the parameter itself has been moved from.
EngineCompiler::EngineCompiler(bool deoptimize, std::shared_ptr<ml::ITracer2> tracer)
    : ml::Traceability(std::move(tracer)),
      m_settings(std::make_shared<analysis::AnalyserMatches::Settings>(GetTracer())),
      m_deoptimize(deoptimize) {}

EngineCompiler::EngineCompiler(std::shared_ptr<ml::ITracer2> tracer)
    : EngineCompiler(false, std::move(tracer)) {}

void EngineCompiler::SetDatabaseInfo(const DatabaseInfo& info) { m_databaseInfo = info; }

void EngineCompiler::SetDatabaseInfo(DatabaseInfo&& info) { m_databaseInfo = std::move(info); }

void EngineCompiler::AddHashRecord(const HashRecord& record) {
  HandHashRecord(record, ItemOperation::kAdd);
}

// Nothing is moved out of the record: its extra fields go into two items, so HandHashRecord copies
// them.
void EngineCompiler::AddHashRecord(HashRecord&& record) {
  HandHashRecord(record, ItemOperation::kAdd);
}

void EngineCompiler::UpdateHashRecord(const HashRecord& record) {
  HandHashRecord(record, ItemOperation::kUpdate);
}

void EngineCompiler::AddDataRecord(std::string_view providerName, const DataRecord& record) {
  HandDataRecord(providerName, SettingsItem(record.value, record.silent, record.extraFields),
                 record.check, ItemOperation::kAdd);
}

void EngineCompiler::AddDataRecord(std::string_view providerName, DataRecord&& record) {
  HandDataRecord(
      providerName,
      SettingsItem(std::move(record.value), record.silent, std::move(record.extraFields)),
      record.check, ItemOperation::kAdd);
}

void EngineCompiler::UpdateDataRecord(std::string_view providerName, const DataRecord& record) {
  HandDataRecord(providerName, SettingsItem(record.value, record.silent, record.extraFields),
                 record.check, ItemOperation::kUpdate);
}

void EngineCompiler::AddTemplate(const TemplateInfo& info) { AddTemplate(TemplateInfo(info)); }

void EngineCompiler::AddTemplate(TemplateInfo&& info) { m_settings->AddTemplate(info); }

void EngineCompiler::AddRule(const RuleRecord& rule) { AddRule(RuleRecord(rule)); }

void EngineCompiler::AddRule(RuleRecord&& rule) {
  // Traced before the push, because the move would take the name away.
  TraceAdding("Adding rule ", rule.name);
  m_rules.push_back(std::move(rule));
}

void EngineCompiler::AddRuleV2(RuleRecordV2&& rule) {
  TraceAdding("Adding rule-v2 ", rule.name);
  m_rulesV2.push_back(std::move(rule));
}

void EngineCompiler::AddTriggeredRule(const RuleSamples& samples) {
  m_triggeredRules.push_back(samples);
}

void EngineCompiler::AddTriggeredRule(RuleSamples&& samples) {
  m_triggeredRules.push_back(std::move(samples));
}

void EngineCompiler::AddMapEntry(const std::string& mapName, const MapKeyValue& entry) {
  m_settings->AddMapEntry(mapName, entry);
}

DatabaseInfo EngineCompiler::GetDatabaseInfo() const { return m_databaseInfo; }

// The steps depend on each other: the analyser is built over the settings, the lookups are
// prepared once all items are in, and the V2 trees are converted last against the analyser's
// providers. Both rule lists keep the order in which the rules were added.
EngineParts EngineCompiler::TakeEngineParts() {
  std::shared_ptr<analysis::AnalyserMatches::Settings> settings = std::move(m_settings);
  // The exchange leaves a definitely empty list behind, which a plain move does not promise in
  // general.
  std::vector<RuleRecord> records = std::exchange(m_rules, {});
  std::vector<RuleRecordV2> recordsV2 = std::exchange(m_rulesV2, {});

  EngineParts parts;
  parts.analyser = std::make_shared<analysis::AnalyserMatches>(settings, GetTracer());
  // Every item is in: the providers build their indexes now, not on the first page.
  settings->PrepareLookups();

  parts.rules = std::make_shared<std::vector<RuleInfo>>();
  parts.rules->reserve(records.size());
  for (RuleRecord& record : records) {
    RuleInfo& rule = parts.rules->emplace_back();
    rule.name = std::move(record.name);
    rule.matches = std::move(record.matches);
    rule.color = record.color;
    rule.volume = record.volume;
    rule.extraFields = std::move(record.extraFields);
  }

  const std::shared_ptr<IDataProviders> providers = parts.analyser->GetDataProviders();
  parts.rulesV2 = std::make_shared<std::vector<RuleInfoV2>>();
  parts.rulesV2->reserve(recordsV2.size());
  for (RuleRecordV2& record : recordsV2) {
    RuleInfoV2 rule;
    // Converted before the rule joins the list, so a throw here adds no half-filled entry. The
    // members were emptied above, however, so the call cannot be repeated after a failure.
    rule.tree = analysis::Convert(record.tree, providers, m_deoptimize,
                                  std::shared_ptr<ml::ITracer2>(GetTracer()));
    rule.name = std::move(record.name);
    rule.color = record.color;
    rule.volume = record.volume;
    rule.priority = record.priority;
    rule.sampleRate = record.sampleRate;
    rule.sampleDataTypes = record.sampleDataTypes;
    rule.extraFields = std::move(record.extraFields);
    parts.rulesV2->push_back(std::move(rule));
  }
  return parts;
}

// Independent of TakeEngineParts, so either may come first. A second call returns an empty list.
std::vector<RuleSamples> EngineCompiler::TakeTriggeredRules() {
  return std::exchange(m_triggeredRules, {});
}

// One record yields two items that differ in provider and digest but share the silent flag and the
// extra fields. If the second hand-over throws, the first item is already in the settings.
void EngineCompiler::HandHashRecord(const HashRecord& record, ItemOperation operation) {
  const std::string check = DataCheckTypeToString(DataCheckType::Equal);
  HandItem(Match::GetDataProviderName(Match::matchHtmlByHash), check, kBinaryType,
           SettingsItem(DigestText(record.htmlHash), record.silent, record.extraFields), operation);
  HandItem(Match::GetDataProviderName(Match::matchHtmlNormalizedByHash), check, kBinaryType,
           SettingsItem(DigestText(record.normalizedHtmlHash), record.silent, record.extraFields),
           operation);
}

void EngineCompiler::HandDataRecord(std::string_view providerName, const IDataProvider::Item& item,
                                    uint8_t check, ItemOperation operation) {
  // The cast accepts any byte, so the name lookup is what validates it: 1 becomes "regex-default"
  // and 5 becomes "count", while 4 throws before HandItem is reached.
  const std::string checkName = DataCheckTypeToString(static_cast<DataCheckType>(check));
  HandItem(std::string(providerName), checkName, kStringType, item, operation);
}

void EngineCompiler::HandItem(const std::string& providerName, const std::string& check,
                              const std::string& dataType, const IDataProvider::Item& item,
                              ItemOperation operation) {
  if (operation == ItemOperation::kAdd) {
    m_settings->AddItem(providerName, check, dataType, item);
  } else {
    m_settings->UpdateItem(providerName, check, dataType, item);
  }
}

void EngineCompiler::TraceAdding(const char* prefix, const std::string& name) const {
  // Returns before the message is built, so a load without a tracer does not pay for one text per
  // rule.
  if (Tracer() == nullptr) return;
  ml::TraceLine(*Tracer(), kRuleTraceLevel)
      .Write(MessageBuilder().Append(prefix).Append(name).Text());
}

}  // namespace compiler
}  // namespace phishing
