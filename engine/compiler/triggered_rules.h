// The triggered-rules document: rules by name, each with sample pages it is expected to fire on
// (positive) or not (negative). An optional input of the database reader, handed entry by entry
// to the compiler; the writer produces the same document. Used by one thread at a time.
//
// Layout: {"rules": [{"rule_name": text, "samples": [{"type": "pos"|"neg", "path": text}]}]}
#ifndef ENGINE_COMPILER_TRIGGERED_RULES_H_
#define ENGINE_COMPILER_TRIGGERED_RULES_H_

#include <json/value.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/compiler/rule_file_writer.h"

namespace phishing {
namespace compiler {

enum class SampleKind : uint32_t { Positive = 0, Negative = 1 };

struct RuleSamples {
  struct Sample {
    SampleKind kind = SampleKind::Positive;
    std::string path;
  };

  std::string ruleName;
  std::vector<Sample> samples;
};

// The entries in array order; "type" exactly "pos" is Positive, any other text Negative.
// Members of the wrong type raise the JSON library's error.
std::vector<RuleSamples> ReadTriggeredRuleSamples(const Json::Value& document);

class TriggeredRulesWriter : public JsonFileWriter {
 public:
  // The document starts as {"rules": []}.
  explicit TriggeredRulesWriter(std::unique_ptr<FileOutput> output);

  void Add(const RuleSamples& entry);
};

}  // namespace compiler
}  // namespace phishing

#endif  // ENGINE_COMPILER_TRIGGERED_RULES_H_
