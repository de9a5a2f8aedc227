// Construction, the load sequence and the rule-file operations of DatabaseReader.
#include "engine/compiler/database_reader.h"

#include <stdexcept>

#include "engine/compiler/json_input.h"
#include "engine/compiler/rule_lists.h"
#include "engine/compiler/rule_records.h"
#include "engine/compiler/template_info.h"
#include "engine/compiler/triggered_rules.h"

namespace phishing {
namespace compiler {

namespace {

// A rule the rule analysers would refuse on every page must not load: the previous engine stays.
void CheckRuleName(const std::string& name) {
  if (name.empty()) throw std::runtime_error("Rule name is empty");
}

// For V1 rules alone: a V2 record carries a node tree instead of a match list, so ReadRuleFile
// gives it just the name check.
void CheckRule(const RuleRecord& rule) {
  CheckRuleName(rule.name);
  if (rule.matches.empty()) throw std::runtime_error("Matches list is empty");
}

// Turns an absent input into std::logic_error before anything is read, as with a
// default-constructed reader, which holds no files.
FileInput& Required(const std::unique_ptr<FileInput>& input) {
  if (!input) throw std::logic_error("The reader has no database files");
  return *input;
}

}  // namespace

DatabaseReader::DatabaseReader(std::unique_ptr<FileInput> ruleInput,
                               std::unique_ptr<FileInput> hashInput,
                               std::unique_ptr<FileInput> dataInput,
                               std::shared_ptr<ml::ITracer2> tracer)
    : DatabaseReader(std::move(ruleInput), std::move(hashInput), std::move(dataInput), nullptr,
                     std::move(tracer)) {}

// m_tracer is declared before m_ruleFile and so is initialised first. The rule file must take the
// tracer from the member, because the parameter has already been moved from.
DatabaseReader::DatabaseReader(std::unique_ptr<FileInput> ruleInput,
                               std::unique_ptr<FileInput> hashInput,
                               std::unique_ptr<FileInput> dataInput,
                               std::unique_ptr<FileInput> triggeredRulesInput,
                               std::shared_ptr<ml::ITracer2> tracer)
    : m_tracer(std::move(tracer)),
      m_ruleFile(std::in_place, std::move(ruleInput), kHighestRuleVersion, m_tracer),
      m_hashInput(std::move(hashInput)),
      m_dataInput(std::move(dataInput)) {
  // The local owner releases the document at the end of this block, once it is parsed. The
  // optional is filled first because ParseJsonInput writes into an existing value.
  if (triggeredRulesInput) {
    std::unique_ptr<FileInput> input = std::move(triggeredRulesInput);
    m_triggeredRules.emplace();
    ParseJsonInput(*m_triggeredRules, *input);
  }
}

void DatabaseReader::Load(Compiler& compiler) {
  ReadRuleFile(compiler);
  m_ruleFile.reset();  // everything the engine needs of it is in the compiler now
  ReadHashFile(compiler);
  ReadDataFile(compiler);
  ReadTriggeredRules(compiler);
}

void DatabaseReader::ReadRuleFile(Compiler& compiler) {
  // Also the answer to a second Load, since the first one resets m_ruleFile after this step.
  if (!m_ruleFile) throw std::logic_error("The reader has no rule file");
  const Json::Value& root = m_ruleFile->Root();
  const auto highestVersion = static_cast<int32_t>(m_ruleFile->HighestRuleVersion());

  const DatabaseInfo info = ReadDatabaseInfo(root);
  compiler.SetDatabaseInfo(info);

  ArrayCursor templates(root["templates"]);
  while (std::optional<TemplateInfo> entry = ReadTemplate(templates))
    compiler.AddTemplate(std::move(*entry));

  // The lookup on a const value gives null for an absent key and inserts nothing, so a rule file
  // without this list simply skips the block. The two lists below work the same way.
  if (root["rules"].isArray()) {
    RuleCursor cursor(root["rules"], highestVersion, m_ruleFile->Tracer());
    while (std::optional<RuleRecord> rule = ReadRuleV1(cursor)) {
      // The check stands before the hand-over, so a refused rule never reaches the compiler, while
      // the rules before it are already there.
      CheckRule(*rule);
      compiler.AddRule(std::move(*rule));
    }
  }

  if (root["rules_v2"].isArray()) {
    RuleCursor cursor(root["rules_v2"], highestVersion, m_ruleFile->Tracer());
    while (std::optional<RuleRecordV2> rule = ReadRuleV2(cursor)) {
      CheckRuleName(rule->name);
      compiler.AddRuleV2(std::move(*rule));
    }
  }

  if (root["maps"].isArray()) {
    MapCursor maps(root["maps"]);
    while (std::optional<MapEntry> entry = ReadMapEntry(maps))
      compiler.AddMapEntry(entry->mapName, {std::move(entry->key), std::move(entry->value)});
  }
}

void DatabaseReader::ReadHashFile(Compiler& compiler) {
  ReadHashFile(Required(m_hashInput), compiler);
}

void DatabaseReader::ReadDataFile(Compiler& compiler) {
  ReadDataFile(Required(m_dataInput), compiler);
}

void DatabaseReader::ReadTriggeredRules(Compiler& compiler) {
  if (!m_triggeredRules) return;
  // All samples are collected before the first is handed over, so a failure while reading them
  // adds none. The parsed document is then freed, and a later call returns at the check above.
  std::vector<RuleSamples> entries = ReadTriggeredRuleSamples(*m_triggeredRules);
  m_triggeredRules.reset();
  for (RuleSamples& entry : entries) compiler.AddTriggeredRule(std::move(entry));
}

}  // namespace compiler
}  // namespace phishing
