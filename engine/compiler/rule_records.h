// The two rule records of the rule file as read: a V1 rule (a list of builtin match names) and
// a V2 rule (a node tree over page features). Plain movable values, owned by the reader until it
// hands them to the compiler.
#ifndef ENGINE_COMPILER_RULE_RECORDS_H_
#define ENGINE_COMPILER_RULE_RECORDS_H_

#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/compiler/extra_fields.h"
#include "engine/compiler/node.h"
#include "engine/compiler/rule_attributes.h"

namespace phishing {
namespace compiler {

struct RuleRecord {
  std::string name;                  // "n"
  int32_t version = 0;               // "v"
  Color color = Color::Black;        // "w"
  Volume volume = Volume::Loud;      // "s"
  ExtraFieldList extraFields;        // "o", "p", "a", "d" and the empty name
  std::vector<std::string> matches;  // "m": builtin match names
};

struct RuleRecordV2 {
  std::string name;                      // "n"
  int32_t version = 0;                   // "v"
  Color color = Color::Black;            // "w"
  Priority priority = Priority::Normal;  // "r"
  std::optional<double> sampleRate;      // "c"
  std::bitset<1> sampleDataTypes;        // "e"; bit 0: the page body
  Volume volume = Volume::Loud;          // "s"
  ExtraFieldList extraFields;
  std::unique_ptr<Node> tree;  // "m": the rule's node tree
};

}  // namespace compiler
}  // namespace phishing

#endif  // ENGINE_COMPILER_RULE_RECORDS_H_
