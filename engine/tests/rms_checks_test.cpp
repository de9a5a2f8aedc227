#include "engine/rms_checks.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/sha256.h"
#include "testing/engine/match_results_builder.h"

namespace phishing {
namespace {

using analysis::MatchResults;
using testing::MatchResultsBuilder;

// A request that answers from a script: index -> turn off forever (true) or silent (false).
class ScriptedRequest : public rms::IRequest {
 public:
  uint32_t AddCheck(const std::string& name) override {
    if (failAddCheck) throw std::runtime_error("add failed");
    names.push_back(name);
    return next++;
  }
  uint32_t AddCheck(uint64_t id) override {
    if (failAddCheck) throw std::runtime_error("add failed");
    ids.push_back(id);
    return next++;
  }
  void Send(rms::IResponseHandler* handler) override {
    size_t answered = 0;
    for (const auto& [index, off] : answers) {
      if (answered++ == throwAfter) throw std::runtime_error("send failed");
      handler->OnResponse(index, off);
    }
  }

  std::vector<std::pair<uint32_t, bool>> answers;
  size_t throwAfter = SIZE_MAX;
  bool failAddCheck = false;
  uint32_t next = 0;
  std::vector<uint64_t> ids;
  std::vector<std::string> names;
};

class LinesTracer : public ml::ITracer2 {
 public:
  void Trace(const char* text, int level) override {
    lines.push_back(std::to_string(level) + " " + text);
  }
  std::vector<std::string> lines;
};

TEST(RmsChecksTest, RecordIds) {
  const Sha256::DigestBytes abc = Sha256::Digest(std::string("abc"));
  EXPECT_EQ(HashToRecordId(abc.data(), abc.size()), 0xba7816bf8f01cfeaull);
  try {
    HashToRecordId(abc.data(), 7);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "hash is too short hash_size=7");
  }
  EXPECT_TRUE(IsRmsCheckedMatch("matchHtmlNormalizedByHash"));
  EXPECT_TRUE(IsRmsCheckedMatch("matchHasSubstringsNormalized"));
  EXPECT_FALSE(IsRmsCheckedMatch("matchHtmlByHash"));
  EXPECT_FALSE(IsRmsCheckedMatch("template-a"));
}

struct Fixture {
  std::shared_ptr<ScriptedRequest> request = std::make_shared<ScriptedRequest>();
  std::shared_ptr<LinesTracer> tracer = std::make_shared<LinesTracer>();
  MatchResults matches;

  void Run() {
    detail::MatchesRmsRequest handler(request, tracer);
    for (auto& [name, result] : matches) handler.Register(name, result);
    handler.Send();
  }
  const analysis::MatchResult& At(Match::Value id) { return matches.at(Match::ToString(id)); }
};

TEST(RmsChecksTest, OnlyTheTwoCheckedMatchesAreRegistered) {
  Fixture f;
  const std::string digest(32, '\x01');
  f.matches = MatchResultsBuilder()
                  .Add(Match::matchTrustedDomain, true, {{"bank.example", false}})
                  .Add(Match::matchHasSubstringsNormalized, true, {{"abc", false}})
                  .Add(Match::matchHtmlNormalizedByHash, true, {{"abc", false}, {digest, false}})
                  .AddNamed("template-a", Match::matchNodeTemplate, true, {{"t", false}})
                  .Build();
  f.Run();
  // Name order: matchHasSubstringsNormalized, then matchHtmlNormalizedByHash.
  EXPECT_EQ(f.request->ids, (std::vector<uint64_t>{0xba7816bf8f01cfeaull, 0x0101010101010101ull}));
  EXPECT_EQ(f.tracer->lines,
            (std::vector<std::string>{"500 RMS AddCheck(Match matchHtmlNormalizedByHash.616263) "
                                      "failed: hash is too short hash_size=3"}));
}

TEST(RmsChecksTest, AnswersChangeItemsAndFlags) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, bool>> items;  // value, silent
    std::vector<std::pair<uint32_t, bool>> answers;
    size_t itemsLeft;
    bool positive;
    std::vector<std::string> trace;
  };
  const Case cases[] = {
      {"turned off", {{"abc", false}}, {{0, true}}, 0, false, {}},
      {"made silent", {{"abc", false}}, {{0, false}}, 1, false, {}},
      {"one of two silent", {{"a", false}, {"b", false}}, {{1, false}}, 2, true, {}},
      {"unknown index",
       {{"a", false}},
       {{7, true}},
       1,
       true,
       {"500 RMS Send(Matches) failed: descriptor not found 7"}},
      {"repeated index",
       {{"a", false}, {"b", true}},
       {{0, true}, {0, true}},
       1,
       false,
       {"500 RMS Send(Matches) failed: descriptor not found 0"}},
      {"no answers", {{"a", true}}, {}, 1, false, {}},
  };
  for (const Case& c : cases) {
    Fixture f;
    analysis::MatchResult result;
    result.id = Match::matchHasSubstringsNormalized;
    result.positive = true;
    for (const auto& [value, silent] : c.items) result.items.push_back({value, silent, {}});
    f.matches[Match::ToString(result.id)] = result;
    f.request->answers = c.answers;
    f.Run();
    const auto& after = f.At(Match::matchHasSubstringsNormalized);
    EXPECT_EQ(after.items.size(), c.itemsLeft) << c.what;
    EXPECT_EQ(after.positive, c.positive) << c.what;
    EXPECT_EQ(f.tracer->lines, c.trace) << c.what;
  }
}

TEST(RmsChecksTest, AFailedSendStillRecomputesTheFlags) {
  Fixture f;
  f.matches = MatchResultsBuilder()
                  .Add(Match::matchHasSubstringsNormalized, true, {{"a", false}, {"b", false}})
                  .Build();
  f.request->answers = {{0, true}, {1, true}};
  f.request->throwAfter = 1;
  f.Run();
  EXPECT_EQ(f.At(Match::matchHasSubstringsNormalized).items.size(), 1u);
  EXPECT_TRUE(f.At(Match::matchHasSubstringsNormalized).positive);

  Fixture g;
  g.matches =
      MatchResultsBuilder().Add(Match::matchHasSubstringsNormalized, true, {{"a", false}}).Build();
  g.request->answers = {{0, true}, {5, false}};
  g.Run();
  EXPECT_FALSE(g.At(Match::matchHasSubstringsNormalized).positive);
  EXPECT_EQ(g.tracer->lines,
            std::vector<std::string>{"500 RMS Send(Matches) failed: descriptor not found 5"});
}

TEST(RmsChecksTest, TheStubChangesNothingButTheFlags) {
  Fixture f;
  f.matches = MatchResultsBuilder()
                  .Add(Match::matchHasSubstringsNormalized, true, {{"a", true}})
                  .Add(Match::matchTrustedDomain, true, {{"t", true}})
                  .Build();
  auto stub = rms::MakeRecordManagementServiceStub()->CreateRequest();
  detail::MatchesRmsRequest handler(stub, f.tracer);
  for (auto& [name, result] : f.matches) handler.Register(name, result);
  handler.Send();
  EXPECT_FALSE(f.At(Match::matchHasSubstringsNormalized).positive);  // its only item is silent
  EXPECT_TRUE(f.At(Match::matchTrustedDomain).positive);             // not registered
  EXPECT_TRUE(f.tracer->lines.empty());
}

TEST(RmsChecksTest, AThrowingAddCheckIsTracedPerItem) {
  Fixture f;
  f.matches = MatchResultsBuilder()
                  .Add(Match::matchHasSubstringsNormalized, true, {{"ab", false}, {"c", false}})
                  .Build();
  f.request->failAddCheck = true;
  f.Run();
  EXPECT_EQ(f.tracer->lines,
            (std::vector<std::string>{
                "500 RMS AddCheck(Match matchHasSubstringsNormalized.6162) failed: add failed",
                "500 RMS AddCheck(Match matchHasSubstringsNormalized.63) failed: add failed"}));
}

}  // namespace
}  // namespace phishing

namespace phishing {
namespace {

struct RuleFixture {
  std::shared_ptr<ScriptedRequest> request = std::make_shared<ScriptedRequest>();
  std::shared_ptr<LinesTracer> tracer = std::make_shared<LinesTracer>();
};

RuleInfo V1(const std::string& name, Color color, std::vector<std::string> matches) {
  RuleInfo rule;
  rule.name = name;
  rule.color = color;
  rule.matches = std::move(matches);
  return rule;
}

RuleInfoV2 V2(const std::string& name, Color color, Volume volume = Volume::Loud) {
  RuleInfoV2 rule;
  rule.name = name;
  rule.color = color;
  rule.volume = volume;
  return rule;
}

analysis::RuleCheckResult Fired(bool fired = true) {
  analysis::RuleCheckResult result;
  result.state = fired ? 1 : 0;
  return result;
}

TEST(RmsRuleChecksTest, OnlyFiredBlackRulesAreCheckedByName) {
  RuleFixture f;
  detail::RuleResultRmsRequest handler(f.request, f.tracer);
  auto a = Fired(), b = Fired(), c = Fired(false), d = Fired(), e = Fired(), g = Fired(),
       h = Fired();
  handler.Register(V1("v1", Color::Black, {"matchTrustedDomain"}), a);
  handler.Register(V1("v1-white", Color::White, {"matchTrustedDomain"}), b);
  handler.Register(V1("v1-unfired", Color::Black, {"matchTrustedDomain"}), c);
  handler.Register(V1("v1-hash", Color::Black, {"matchHtmlNormalizedByHash"}), d);
  handler.Register(
      V1("v1-substrings-second", Color::Black, {"matchTrustedUrl", "matchHasSubstringsNormalized"}),
      e);
  handler.Register(V2("v2-silent", Color::Black, Volume::Silent), g);
  handler.Register(V2("v2-white", Color::White), h);
  EXPECT_EQ(f.request->names,
            (std::vector<std::string>{"v1", "v1-substrings-second", "v2-silent"}));
}

TEST(RmsRuleChecksTest, AnswersTurnRulesOffOrMakeThemSilent) {
  RuleFixture f;
  f.request->answers = {{0, true}, {1, false}, {9, true}, {2, true}};
  detail::RuleResultRmsRequest handler(f.request, f.tracer);
  auto off = Fired(), silent = Fired(), untouched = Fired();
  handler.Register(V2("off", Color::Black), off);
  handler.Register(V1("silent", Color::Black, {"matchTrustedDomain"}), silent);
  handler.Register(V2("untouched", Color::Black), untouched);
  handler.Send();
  EXPECT_EQ(off.state, 0u);
  EXPECT_EQ(silent.state, 1u);
  EXPECT_EQ(silent.silent, 1);
  EXPECT_EQ(untouched.state, 1u);  // its answer came after the failing one
  EXPECT_EQ(f.tracer->lines,
            std::vector<std::string>{"500 RMS Send(Rules) failed: unordered_map::at"});
}

TEST(RmsRuleChecksTest, AThrowingAddCheckIsTracedAndTheNextRuleGoesOn) {
  RuleFixture f;
  f.request->failAddCheck = true;
  detail::RuleResultRmsRequest handler(f.request, f.tracer);
  auto a = Fired(), b = Fired();
  handler.Register(V1("r1", Color::Black, {"matchTrustedDomain"}), a);
  handler.Register(V2("r2", Color::Black), b);
  handler.Send();
  EXPECT_EQ(f.tracer->lines,
            (std::vector<std::string>{"500 RMS AddCheck(RuleInfo r1) failed: add failed",
                                      "500 RMS AddCheck(RuleInfoV2 r2) failed: add failed"}));
  EXPECT_EQ(a.state, 1u);
}

}  // namespace
}  // namespace phishing
