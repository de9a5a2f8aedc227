#include "engine/analysis/match_slots.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/analysis/analyser_rules.h"
#include "testing/web_analysis/error_of.h"

namespace phishing {
namespace analysis {
namespace {

using web_testing::ErrorOf;

// Builtin names, template names and names whose bytes sort apart from their letters (upper
// case, bytes above 0x7f, a prefix of another name, the empty name).
const std::vector<std::string> kNames = {"matchUntrustedDomain",
                                         "matchHtmlByHash",
                                         "matchTrustedDomain",
                                         "matchHasSubstringsNormalized",
                                         "matchTrustedUrl",
                                         "matchSkipTrustedDomain",
                                         "bank template",
                                         "Bank template",
                                         "bank",
                                         "\xc3\xa9t\xc3\xa9",
                                         "zz",
                                         "",
                                         "odd"};

// A rule's check, by slot when slots are given, by name otherwise: its state, item flag, error
// and records.
std::string Outcome(AnalyserRules& analyser, const RuleInfo& rule, const MatchResults& matches,
                    const std::vector<uint32_t>* slots, const MatchSlots::Found* found) {
  RuleCheckResult result;
  const std::string error = ErrorOf([&] {
    result = slots == nullptr ? analyser.CheckRule(rule, matches)
                              : analyser.CheckRuleBySlots(rule, matches, *slots, *found);
  });
  std::string outcome =
      std::to_string(result.state) + "/" + std::to_string(result.itemFlag) + "/" + error;
  for (const auto& feature : result.features) {
    outcome += " " + feature->GetName() + ":";
    for (const auto& item : feature->GetItems()) outcome += item.value + ",";
  }
  return outcome;
}

using Pick = std::function<size_t(size_t)>;  // a random number below its argument

// Up to `most` rules, one in twenty without a name, each listing up to four of the names
// (repeats too).
std::vector<RuleInfo> RandomRules(size_t most, const Pick& pick) {
  std::vector<RuleInfo> rules(1 + pick(most));
  for (RuleInfo& rule : rules) {
    rule.name = pick(20) == 0 ? "" : "rule";
    for (size_t count = pick(5); count > 0; --count) rule.matches.push_back(kNames[pick(13)]);
  }
  return rules;
}

// Results for about two in three of the names: of an id without a name where `unnamed` says
// so, negative one in `positiveOdds`, with up to two items each silent one in `silentOdds`.
MatchResults RandomMatches(const Pick& pick, const std::function<bool(const std::string&)>& unnamed,
                           size_t positiveOdds, size_t silentOdds) {
  MatchResults matches;
  for (const std::string& name : kNames) {
    if (pick(3) == 0) continue;
    MatchResult& result = matches[name];
    result.id = unnamed(name) ? Match::matchNotSet : Match::matchHtmlByHash;
    result.positive = pick(positiveOdds) != 0;
    for (size_t count = pick(3); count > 0; --count) {
      IDataProvider::Item item;
      item.value = name + std::to_string(count);
      item.silent = pick(silentOdds) == 0;
      result.items.push_back(item);
    }
  }
  return matches;
}

// Random rules over the names and random pages holding some of them: by slot and by name agree.
TEST(MatchSlotsTest, ChecksBySlotAgreeWithChecksByName) {
  std::mt19937 random(69);
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  for (int set = 0; set < 20; ++set) {
    const std::vector<RuleInfo> rules = RandomRules(40, pick);
    const MatchSlots slots(rules);
    AnalyserRules analyser{nullptr};
    for (int page = 0; page < 20; ++page) {
      const MatchResults matches = RandomMatches(
          pick, [](const std::string& name) { return name == "odd"; }, 4, 3);
      const MatchSlots::Found found = slots.Resolve(matches);
      for (size_t i = 0; i < rules.size(); ++i) {
        EXPECT_EQ(Outcome(analyser, rules[i], matches, &slots.RuleSlots(i), &found),
                  Outcome(analyser, rules[i], matches, nullptr, nullptr))
            << "set " << set << " page " << page << " rule " << i;
      }
    }
  }
}

// Random rules (without a name, without matches, listing a name twice) over random pages with
// results of ids without a name too: a rule the screen leaves out checks to state 0, no records
// and the screen's item flag, and the screen asks for every rule that triggers or fails.
TEST(MatchSlotsTest, ScreenLeavesOutOnlyRulesThatCannotTrigger) {
  std::mt19937 random(6969);
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  size_t leftOut = 0;
  for (int set = 0; set < 40; ++set) {
    const std::vector<RuleInfo> rules = RandomRules(60, pick);
    const MatchSlots slots(rules);
    AnalyserRules analyser{nullptr};
    for (int page = 0; page < 20; ++page) {
      const MatchResults matches = RandomMatches(
          pick, [&](const std::string&) { return pick(10) == 0; }, 3, 4);
      const MatchSlots::Found found = slots.Resolve(matches);
      std::vector<uint32_t> check = {7};       // replaced
      std::vector<uint32_t> flagged = {1, 2};  // replaced
      slots.Screen(found, check, flagged);
      std::vector<uint8_t> itemFlags(rules.size(), 0);
      for (const uint32_t i : flagged) {
        ASSERT_LT(i, rules.size());
        itemFlags[i] = 1;
      }
      size_t next = 0;
      for (size_t i = 0; i < rules.size(); ++i) {
        const std::string outcome =
            Outcome(analyser, rules[i], matches, &slots.RuleSlots(i), &found);
        if (next < check.size() && check[next] == i) {
          ++next;
          continue;
        }
        ++leftOut;
        EXPECT_EQ(outcome, "0/" + std::to_string(itemFlags[i]) + "/no error")
            << "set " << set << " page " << page << " rule " << i;
      }
      EXPECT_EQ(next, check.size()) << "set " << set << " page " << page;
    }
  }
  EXPECT_GT(leftOut, 1000u);
}

// Results whose id has no name (0, above the last match) fail by slot as they do by name, in
// whichever place of the rule they stand; a named id after a missing result does not matter.
TEST(MatchSlotsTest, ResultsWithoutANameFailAsByName) {
  const Match::Value kIds[] = {Match::matchNotSet, Match::matchNodeTemplate,
                               static_cast<Match::Value>(9), static_cast<Match::Value>(1000)};
  const std::vector<std::vector<std::string>> kLists = {
      {"a"}, {"a", "b"}, {"b", "a"}, {"missing", "a"}, {"a", "missing"}, {"b", "b", "a"}};
  AnalyserRules analyser{nullptr};
  for (const Match::Value id : kIds) {
    for (const bool positive : {false, true}) {
      MatchResults matches;
      matches["a"].id = id;
      matches["a"].positive = positive;
      matches["a"].items.resize(2);
      matches["a"].items.back().silent = true;
      matches["b"].id = Match::matchTrustedUrl;
      matches["b"].positive = true;
      std::vector<RuleInfo> rules;
      for (const auto& list : kLists) {
        RuleInfo& rule = rules.emplace_back();
        rule.name = "rule";
        rule.matches = list;
      }
      const MatchSlots slots(rules);
      const MatchSlots::Found found = slots.Resolve(matches);
      for (size_t i = 0; i < rules.size(); ++i) {
        EXPECT_EQ(Outcome(analyser, rules[i], matches, &slots.RuleSlots(i), &found),
                  Outcome(analyser, rules[i], matches, nullptr, nullptr))
            << "id " << id << " positive " << positive << " rule " << i;
      }
    }
  }
}

TEST(MatchSlotsTest, ResolvesEachNameToItsOwnResult) {
  std::vector<RuleInfo> rules(2);
  rules[0].matches = {"zz", "bank"};
  rules[1].matches = {"bank", "Bank template"};
  const MatchSlots slots(rules);
  MatchResults matches;
  matches["bank"].positive = true;
  matches["bank template"];  // not listed by any rule
  matches["zz"];
  const MatchSlots::Found found = slots.Resolve(matches);
  const MatchResult* const expected[][2] = {{&matches["zz"], &matches["bank"]},
                                            {&matches["bank"], nullptr}};
  for (size_t i = 0; i < rules.size(); ++i) {
    ASSERT_EQ(slots.RuleSlots(i).size(), 2u);
    for (size_t k = 0; k < 2; ++k) EXPECT_EQ(found[slots.RuleSlots(i)[k]], expected[i][k]);
  }
  EXPECT_EQ(MatchSlots({}).Resolve(matches).size(), 0u);
}

}  // namespace
}  // namespace analysis
}  // namespace phishing
