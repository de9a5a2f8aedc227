/*
 * Turns the rule objects of a parsed rule file into records. A reader takes the next accepted
 * object from the cursor, fills the attributes that both rule versions share through one template,
 * then adds what its own version has. The one-byte attributes pass a common range check before
 * they become enum values. Errors leave as exceptions, and as the cursor has moved on by then, a
 * later call continues with the following rule.
 */
#include "engine/compiler/rule_lists.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "engine/compiler/json_input.h"
#include "engine/compiler/node_json.h"
#include "utils/message_builder.h"

namespace phishing {
namespace compiler {

namespace {

constexpr int kSkipTraceLevel = 800;

template <class Enum>
Enum CheckAttribute(uint8_t value, const char* typeName) {
  // One bound serves Color, Volume and Priority alike, so an enumerator with the value 2 would be
  // refused here.
  if (value > 1) {
    MessageBuilder message;
    message.AppendNumber(static_cast<uint32_t>(value))
        .Append(" is not a valid value for ")
        .Append(typeName);
    throw std::runtime_error(message.TakeText());
  }
  return static_cast<Enum>(value);
}

uint8_t ReadAttributeByte(const Json::Value& rule, const char* key) {
  if (!rule.isMember(key)) return 0;
  // The cast keeps the low byte, so 256 reads as 0 and 257 as 1; a negative number makes asUInt64
  // throw.
  return static_cast<uint8_t>(rule[key].asUInt64());
}

// Only the last character of the text counts, as a one-bit set read from text would have it.
std::bitset<1> ReadSampleDataTypes(const std::string& text) {
  std::bitset<1> types;
  // Tested first because back() on an empty string is undefined; the bit stays clear.
  if (text.empty()) return types;
  // "1" and "01" set the bit, "10" leaves it clear and "2" throws.
  switch (text.back()) {
    case '0':
      return types;
    case '1':
      return types.set(0);
    default:
      throw std::invalid_argument("bitset::_M_copy_from_ptr");
  }
}

template <class Record>
void ReadCommonFields(const Json::Value& rule, Record& record) {
  // A missing "n" gives an empty name, while the cursor has already made sure that "v" is there.
  record.name = rule["n"].asString();
  record.version = rule["v"].asInt();
  record.color = ReadColor(rule);
  record.volume = ReadVolume(rule);
}

}  // namespace

RuleCursor::RuleCursor(const Json::Value& array, int32_t highestVersion,
                       std::shared_ptr<ml::ITracer2> tracer)
    : m_tracer(std::move(tracer)), m_array(&array), m_highestVersion(highestVersion) {
  if (!array.isArray()) throw std::runtime_error("Json value should be an array");
  if (highestVersion < 1) throw std::runtime_error("Higher rule version must be greater then 0");
}

const Json::Value* RuleCursor::Next() {
  while (m_index < m_array->size()) {
    // The index moves before the checks, so a skipped or throwing rule is not visited again. The
    // pointer returned below refers into the array itself.
    const Json::Value& rule = (*m_array)[m_index++];
    if (!rule.isMember("v")) throw std::runtime_error("Version is a mandatory rule parameter");
    int32_t version = rule["v"].asInt();
    // There is no lower bound: with a highest version of 2, the versions 0, 1 and 2 pass and 3 is
    // skipped.
    if (version <= m_highestVersion) return &rule;
    if (rule.isMember("n") && m_tracer) {
      MessageBuilder message;
      message.Append("Skipping rule ")
          .Append(std::string_view(rule["n"].asString()))
          .Append(" with version: ")
          .AppendNumber(version)
          .Append(", because the highest supported ruleset is ")
          .AppendNumber(m_highestVersion);
      m_tracer->Trace(message.Text().c_str(), kSkipTraceLevel);
    }
  }
  return nullptr;
}

std::optional<RuleRecord> ReadRuleV1(RuleCursor& cursor) {
  const Json::Value* rule = cursor.Next();
  if (rule == nullptr) return std::nullopt;
  RuleRecord record;
  ReadCommonFields(*rule, record);
  ReadExtraFields(*rule, record.extraFields);
  for (const Json::Value& match : (*rule)["m"]) record.matches.push_back(match.asString());
  return record;
}

std::optional<RuleRecordV2> ReadRuleV2(RuleCursor& cursor) {
  const Json::Value* rule = cursor.Next();
  if (rule == nullptr) return std::nullopt;
  RuleRecordV2 record;
  ReadCommonFields(*rule, record);
  // An absent key keeps the record's default, so a missing "c" stays distinct from a rate of 0.
  if (rule->isMember("r")) record.priority = ToPriority(ReadAttributeByte(*rule, "r"));
  if (rule->isMember("c")) record.sampleRate = (*rule)["c"].asDouble();
  if (rule->isMember("e")) record.sampleDataTypes = ReadSampleDataTypes((*rule)["e"].asString());
  ReadExtraFields(*rule, record.extraFields);
  // The tree is JSON text inside a JSON string, hence the second parse.
  record.tree = ReadNode(ParseJsonText((*rule)["m"].asString()));
  return record;
}

Color ReadColor(const Json::Value& rule) { return ToColor(ReadAttributeByte(rule, "w")); }
Volume ReadVolume(const Json::Value& rule) { return ToVolume(ReadAttributeByte(rule, "s")); }

Color ToColor(uint8_t value) { return CheckAttribute<Color>(value, "N8phishing5ColorE"); }
Volume ToVolume(uint8_t value) { return CheckAttribute<Volume>(value, "N8phishing6VolumeE"); }
Priority ToPriority(uint8_t value) {
  return CheckAttribute<Priority>(value, "N8phishing8PriorityE");
}

void ReadExtraFields(const Json::Value& rule, ExtraFieldList& fields) {
  for (const extra_fields::Mapping& mapping : extra_fields::GetRegistry().mappings) {
    const char* key = mapping.shortName.c_str();
    if (!rule.isMember(key)) continue;
    const Json::Value& value = rule[key];
    if (!mapping.multiValued) {
      fields[mapping.id] = {value.asString()};
      continue;
    }
    std::vector<std::string> texts;
    for (const Json::Value& element : value) texts.push_back(element.asString());
    // An empty array leaves the field absent, so a field that is present has at least one text.
    if (!texts.empty()) fields[mapping.id] = std::move(texts);
  }
}

}  // namespace compiler
}  // namespace phishing
