// The two rule sections of the rule file, "rules" (V1) and "rules_v2" (V2): a cursor that walks
// one array and skips rules of a version above the highest supported one (tracing the skip at
// level 800), and the readers of one rule object into its record. A cursor and its records
// belong to one load on one thread.
#ifndef ENGINE_COMPILER_RULE_LISTS_H_
#define ENGINE_COMPILER_RULE_LISTS_H_

#include <json/value.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "engine/compiler/extra_fields.h"
#include "engine/compiler/rule_attributes.h"
#include "engine/compiler/rule_records.h"
#include "engine/ml_tracer.h"

namespace phishing {
namespace compiler {

class RuleCursor {
 public:
  // `array` (part of the parsed document) must outlive the cursor. std::runtime_error
  // "Json value should be an array" over another value, "Higher rule version must be greater
  // then 0" for a highest version below 1.
  RuleCursor(const Json::Value& array, int32_t highestVersion,
             std::shared_ptr<ml::ITracer2> tracer);

  // The next rule object of a supported version, or null at the end of the array.
  // std::runtime_error "Version is a mandatory rule parameter" for an object without "v".
  const Json::Value* Next();

 private:
  std::shared_ptr<ml::ITracer2> m_tracer;
  const Json::Value* m_array;
  uint32_t m_index = 0;
  int32_t m_highestVersion;
};

// The next accepted rule, or none at the end of the array.
std::optional<RuleRecord> ReadRuleV1(RuleCursor& cursor);
// Keys read in the order "n", "v", "w", "s", "r", "c", "e", the extra fields, "m".
std::optional<RuleRecordV2> ReadRuleV2(RuleCursor& cursor);

// "w" and "s": absent is 0; otherwise the low byte of the member as an unsigned number.
Color ReadColor(const Json::Value& rule);
Volume ReadVolume(const Json::Value& rule);

// std::runtime_error "<byte> is not a valid value for <type name>" for a byte other than 0 or 1.
Color ToColor(uint8_t value);
Volume ToVolume(uint8_t value);
Priority ToPriority(uint8_t value);

// The fields of the registry whose short name is a member of the rule object.
void ReadExtraFields(const Json::Value& rule, ExtraFieldList& fields);

}  // namespace compiler
}  // namespace phishing

#endif  // ENGINE_COMPILER_RULE_LISTS_H_
