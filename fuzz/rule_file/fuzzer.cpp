// Any bytes as a rule file, a rule node tree or a triggered-rules document. The first byte:
// bits 0-1 pick the input kind, bits 2-4 a short-read limit for the rule file. Every input ends
// in records or in one of the errors the readers document: std::runtime_error (a text that is no
// JSON among them), FileEndedException, std::invalid_argument and the JSON library's error for
// members of the wrong type (Json::LogicError). Any other exception ends the target. A node tree
// that reads also writes and reads back to the same text.
#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/compiler/database_reader.h"
#include "engine/compiler/json_input.h"
#include "engine/compiler/json_writer.h"
#include "engine/compiler/memory_file_input.h"
#include "engine/compiler/node_json.h"
#include "engine/compiler/tests/recording_compiler.h"
#include "engine/compiler/triggered_rules.h"

namespace {

using namespace phishing::compiler;

class NullTracer : public ml::ITracer2 {
 public:
  void Trace(const char* text, int) override { length += std::string(text).size(); }
  size_t length = 0;
};

void ReadRuleFile(const std::string& text, size_t maxRead) {
  RecordingCompiler compiler;
  DatabaseReader reader(std::make_unique<MemoryFileInput>(text, maxRead),
                        std::make_unique<MemoryFileInput>(""),
                        std::make_unique<MemoryFileInput>(""), std::make_shared<NullTracer>());
  reader.ReadRuleFile(compiler);
}

std::string Written(const Node& node) {
  Json::Value out;
  WriteNode(node, out);
  return ostrel::mardel::statistics::WriteJson(out, false);
}

void ReadTree(const std::string& text) {
  std::unique_ptr<Node> tree = ReadNode(ParseJsonText(text));
  const std::string written = Written(*tree);
  std::unique_ptr<Node> again = ReadNode(ParseJsonText(written));
  if (Written(*again) != written) std::abort();
}

void ReadTriggeredRules(const std::string& text) {
  std::string written;
  TriggeredRulesWriter writer(std::make_unique<StringFileOutput>(written));
  for (const RuleSamples& entry : ReadTriggeredRuleSamples(ParseJsonText(text))) writer.Add(entry);
  writer.Write();
  if (ReadTriggeredRuleSamples(ParseJsonText(written)).size() != writer.Document()["rules"].size())
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    switch (data[0] & 3) {
      case 0:
      case 3:
        ReadRuleFile(text, (data[0] >> 2) & 7);
        break;
      case 1:
        ReadTree(text);
        break;
      case 2:
        ReadTriggeredRules(text);
        break;
    }
  } catch (const std::runtime_error&) {
  } catch (const std::invalid_argument&) {
  } catch (const FileEndedException&) {
  } catch (const Json::LogicError&) {
  }
  return 0;
}
