// phishing::RuleInfo and phishing::RuleInfoV2: the engine's V1 and V2 rules, made by the rule
// compiler from the rules it read (a V2 rule's node tree converted into an expression tree).
// Built once per database load, then shared read-only by every session of the loaded engine.
#ifndef ENGINE_ANALYSIS_RULE_INFO_H_
#define ENGINE_ANALYSIS_RULE_INFO_H_

#include <bitset>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/compiler/extra_fields.h"
#include "engine/compiler/rule_attributes.h"
#include "engine/logical_ast/node.h"

namespace phishing {

struct RuleInfo {
  std::string name;
  std::vector<std::string> matches;  // builtin match names, all of which must be positive
  Color color = Color::Black;
  Volume volume = Volume::Loud;
  ExtraFieldList extraFields;
};

struct RuleInfoV2 {
  std::string name;
  std::unique_ptr<logical_ast::Node> tree;  // null when the rule has none
  Color color = Color::Black;
  Volume volume = Volume::Loud;
  Priority priority = Priority::Normal;
  std::optional<double> sampleRate;
  std::bitset<1> sampleDataTypes;  // bit 0: the page body is sent as a sample
  ExtraFieldList extraFields;
};

}  // namespace phishing

#endif  // ENGINE_ANALYSIS_RULE_INFO_H_
