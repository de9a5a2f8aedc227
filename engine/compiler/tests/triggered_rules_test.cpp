/*
 * Checks the triggered-rules reader and writer separately, each against literal JSON. Reader cases
 * parse a text and compare the resulting entries, flattened to pairs by a helper. Writer cases let
 * a string receive the output and compare it whole, so member order and spacing count too.
 */
#include "engine/compiler/triggered_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/compiler/json_input.h"

namespace phishing {
namespace compiler {
namespace {

using Samples = std::vector<std::pair<SampleKind, std::string>>;

// Pairs already have ==, which RuleSamples::Sample does not declare, so whole lists can be
// compared in one assertion.
Samples Of(const RuleSamples& entry) {
  Samples samples;
  for (const RuleSamples::Sample& sample : entry.samples)
    samples.emplace_back(sample.kind, sample.path);
  return samples;
}

TEST(TriggeredRules, ReadingTheDocument) {
  // Covers the lenient cases: "POS" is not "pos" and reads as Negative, the number 5 becomes the
  // text "5", and a missing name, type, path or samples array reads as empty.
  std::vector<RuleSamples> entries = ReadTriggeredRuleSamples(ParseJsonText(
      R"({"rules": [{"rule_name": "r1", "samples": [{"type": "pos", "path": "a.html"},
                     {"type": "neg", "path": "b.html"}, {"type": "POS", "path": "c.html"},
                     {"type": "", "path": 5}, {"path": "e.html"}]},
                    {"rule_name": "r2"}, {"samples": [{"type": "pos"}]}]})"));
  ASSERT_EQ(3u, entries.size());
  EXPECT_EQ("r1", entries[0].ruleName);
  EXPECT_EQ((Samples{{SampleKind::Positive, "a.html"},
                     {SampleKind::Negative, "b.html"},
                     {SampleKind::Negative, "c.html"},
                     {SampleKind::Negative, "5"},
                     {SampleKind::Negative, "e.html"}}),
            Of(entries[0]));
  EXPECT_EQ("r2", entries[1].ruleName);
  EXPECT_TRUE(entries[1].samples.empty());
  EXPECT_EQ("", entries[2].ruleName);
  EXPECT_EQ((Samples{{SampleKind::Positive, ""}}), Of(entries[2]));

  EXPECT_TRUE(ReadTriggeredRuleSamples(ParseJsonText("{}")).empty());
  EXPECT_TRUE(ReadTriggeredRuleSamples(ParseJsonText("null")).empty());
  // Wrong shapes must throw: an array as the document, and an array or object where text is
  // expected.
  for (const char* faulty :
       {"[]", R"({"rules":[{"rule_name":[]}]})", R"({"rules":[{"samples":[{"path":{}}]}]})"}) {
    EXPECT_ANY_THROW(ReadTriggeredRuleSamples(ParseJsonText(faulty))) << faulty;
  }
}

TEST(TriggeredRules, Writer) {
  std::string empty;
  TriggeredRulesWriter(std::make_unique<StringFileOutput>(empty)).Write();
  EXPECT_EQ(R"({"rules":[]})", empty);

  std::string one;
  TriggeredRulesWriter writer(std::make_unique<StringFileOutput>(one));
  writer.Add(RuleSamples{"r1", {}});
  writer.Write();
  EXPECT_EQ(R"({"rules":[{"rule_name":"r1","samples":[]}]})", one);

  std::string two;
  TriggeredRulesWriter samples(std::make_unique<StringFileOutput>(two));
  // The input order b, a, c must survive. Kind 7 has no enumerator and is written as "neg". "path"
  // precedes "type" because JsonCpp keeps object members sorted by name.
  samples.Add(RuleSamples{"r",
                          {{SampleKind::Negative, "b.html"},
                           {SampleKind::Positive, "a.html"},
                           {static_cast<SampleKind>(7), "c.html"}}});
  samples.Write();
  EXPECT_EQ(R"({"rules":[{"rule_name":"r","samples":[{"path":"b.html","type":"neg"},)"
            R"({"path":"a.html","type":"pos"},{"path":"c.html","type":"neg"}]}]})",
            two);
}

}  // namespace
}  // namespace compiler
}  // namespace phishing
