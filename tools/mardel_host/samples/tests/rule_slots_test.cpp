// The V1 rules of both sample sets, checked with their match results found by slot and by name,
// on the match results of every sample page: the two checks agree.
#include <gtest/gtest.h>
#include <json/reader.h>

#include <memory>
#include <sstream>
#include <string>

#include "engine/analysis/analyser_rules.h"
#include "engine/analysis/match_slots.h"
#include "engine/compiler/database_reader.h"
#include "engine/compiler/engine_compiler.h"
#include "engine/compiler/memory_file_input.h"
#include "engine/data_providers/session_resources.h"
#include "tools/database_builder/database_builder.h"
#include "utils/files.h"
#include "web_analysis/web_data_extractor.h"

namespace {

using phishing::analysis::AnalyserRules;
using phishing::analysis::MatchResults;
using phishing::analysis::MatchSlots;
using phishing::analysis::RuleCheckResult;

const std::string kSamples = MARDEL_SAMPLES_SOURCE_DIR;
const std::string kSets = MARDEL_SAMPLE_SETS_DIR;

// Reads the three files of a set into memory and compiles them. The reader feeds the compiler
// during Load, so the engine parts can be taken only after it.
phishing::compiler::EngineParts LoadSet(const std::string& set) {
  const std::string folder = kSets + "/" + set + "/";
  phishing::compiler::EngineCompiler compiler(nullptr);
  phishing::compiler::DatabaseReader reader(
      std::make_unique<phishing::compiler::MemoryFileInput>(
          utils::ReadFile(folder + database_builder::kRuleFileName)),
      std::make_unique<phishing::compiler::MemoryFileInput>(
          utils::ReadFile(folder + database_builder::kHashFileName)),
      std::make_unique<phishing::compiler::MemoryFileInput>(
          utils::ReadFile(folder + database_builder::kDataFileName)),
      nullptr);
  reader.Load(compiler);
  return compiler.TakeEngineParts();
}

// State, item flag and records (names and item values) of a rule's check.
std::string Outcome(const RuleCheckResult& result) {
  // State 1, flag 0 and one feature f with the items a and b give "1/0 f:a,b,". The order of
  // features and items is part of the text, so equal records in another order count as a
  // difference.
  std::string outcome = std::to_string(result.state) + "/" + std::to_string(result.itemFlag);
  for (const auto& feature : result.features) {
    outcome += " " + feature->GetName() + ":";
    for (const auto& item : feature->GetItems()) outcome += item.value + ",";
  }
  return outcome;
}

TEST(SampleRuleSlotsTest, ChecksBySlotAgreeWithChecksByNameOnEverySamplePage) {
  Json::Value manifest;
  std::istringstream in(utils::ReadFile(kSamples + "/pages.json"));
  ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &manifest, nullptr));
  for (const char* set : {"set_a", "set_b"}) {
    SCOPED_TRACE(set);
    const phishing::compiler::EngineParts parts = LoadSet(set);
    // With no rules the inner loop would compare nothing, so the set is given up here.
    ASSERT_FALSE(parts.rules->empty());
    // Built once per set from its rule list, while Resolve runs once per page on that page's
    // matches. RuleSlots takes a rule's position in this same list, so the index i below must
    // serve both the rule and its slots.
    const MatchSlots slots(*parts.rules);
    AnalyserRules analyser{nullptr};
    // Counted anew for each set, so that each must fire a rule on its own pages. Without the
    // count, two checks that both find nothing on any page would still agree.
    int fired = 0;
    for (const Json::Value& sample : manifest) {
      SCOPED_TRACE(sample["name"].asString());
      // A content type that is null in the manifest is passed as an empty text.
      const auto page = std::make_shared<web_analysis::WebDataExtractor>(
          sample["url"].asString(),
          utils::ReadFile(kSamples + "/pages/" + sample["page"].asString()),
          sample["content_type"].isString() ? sample["content_type"].asString() : "", nullptr,
          nullptr);
      const phishing::SessionResources resources;
      MatchResults matches;
      try {
        matches = parts.analyser->Match(page, &resources, nullptr);
      } catch (const std::exception&) {
        // The skipped page adds nothing to the fired count.
        continue;  // a page the matchers refuse reaches no rule
      }
      const MatchSlots::Found found = slots.Resolve(matches);
      for (size_t i = 0; i < parts.rules->size(); ++i) {
        const phishing::RuleInfo& rule = (*parts.rules)[i];
        const RuleCheckResult bySlot =
            analyser.CheckRuleBySlots(rule, matches, slots.RuleSlots(i), found);
        // Both checks get the same rule and the same matches, so a difference can come only from
        // how the matches are looked up. EXPECT lets the remaining rules run, and the traces name
        // the set and the page.
        EXPECT_EQ(Outcome(bySlot), Outcome(analyser.CheckRule(rule, matches))) << rule.name;
        // The comparison adds 1 for state 1 and 0 for any other state.
        fired += bySlot.state == 1;
      }
    }
    EXPECT_GT(fired, 0);  // the pages do reach the fired side of the rules
  }
}

}  // namespace
