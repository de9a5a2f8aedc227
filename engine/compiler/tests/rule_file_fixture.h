// Reads a rule-file text through DatabaseReader::ReadRuleFile into a RecordingCompiler, keeping
// the first error text; and a tracer that keeps its lines. For the rule-file tests.
#ifndef ENGINE_COMPILER_TESTS_RULE_FILE_FIXTURE_H_
#define ENGINE_COMPILER_TESTS_RULE_FILE_FIXTURE_H_

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/compiler/database_reader.h"
#include "engine/compiler/memory_file_input.h"
#include "engine/compiler/tests/recording_compiler.h"
#include "engine/ml_tracer.h"

namespace phishing {
namespace compiler {

class RecordingTracer : public ml::ITracer2 {
 public:
  void Trace(const char* text, int level) override { lines.emplace_back(level, text); }
  std::vector<std::pair<int, std::string>> lines;
};

struct RuleFileOutcome {
  std::string error;  // empty: read to the end
  RecordingCompiler compiler;
};

inline RuleFileOutcome ReadRules(const std::string& text,
                                 std::shared_ptr<ml::ITracer2> tracer = nullptr,
                                 size_t maxRead = 0) {
  RuleFileOutcome outcome;
  try {
    DatabaseReader reader(std::make_unique<MemoryFileInput>(text, maxRead),
                          std::make_unique<MemoryFileInput>(""),
                          std::make_unique<MemoryFileInput>(""), std::move(tracer));
    reader.ReadRuleFile(outcome.compiler);
  } catch (const std::exception& e) {
    outcome.error = e.what();
  }
  return outcome;
}

// Stands for any error of the JSON library, whose texts are not ours.
inline constexpr char kAnyError[] = "*";

inline void ExpectError(const std::string& expected, const std::string& actual,
                        const std::string& context) {
  if (expected == kAnyError) {
    EXPECT_FALSE(actual.empty()) << context;
  } else {
    EXPECT_EQ(expected, actual) << context;
  }
}

// "info" followed by `events`.
inline std::vector<std::string> AfterInfo(const std::vector<std::string>& events) {
  std::vector<std::string> all{"info"};
  all.insert(all.end(), events.begin(), events.end());
  return all;
}

}  // namespace compiler
}  // namespace phishing

#endif  // ENGINE_COMPILER_TESTS_RULE_FILE_FIXTURE_H_
