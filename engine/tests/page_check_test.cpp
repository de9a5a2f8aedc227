#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/check_result.h"
#include "engine/data_providers/session_resources.h"
#include "engine/mardel_session.h"
#include "engine/mardel_session_factory.h"
#include "testing/engine/match_results_builder.h"
#include "testing/web_analysis/extractor_builder.h"
#include "testing/web_analysis/recording_tracer.h"
#include "web_analysis/content_type.h"

namespace phishing {
namespace {

using analysis::MatchResults;
using analysis::RuleCheckResult;
using testing::MatchResultsBuilder;
using web_analysis::ContentType;
using web_analysis::WebDataItem;
using Texts = std::vector<std::string>;

const char kUrl[] = "https://u:secret@page.example/login";
const char kMaskedUrl[] = "https://u:***@page.example/login";

class FakeMatches : public analysis::IAnalyserMatches {
 public:
  MatchResults Match(const std::shared_ptr<web_analysis::WebDataExtractor>&,
                     const ISessionResources*,
                     const std::shared_ptr<IStopStrategy>& stop) const override {
    ++calls;
    stopped = stop != nullptr;
    return table;
  }
  analysis::MatchResult MatchFeature(const std::shared_ptr<web_analysis::WebDataExtractor>&,
                                     const ISessionResources*,
                                     const std::string& name) const override {
    return table.at(name);
  }
  std::shared_ptr<IDataProviders> GetDataProviders() const override { return nullptr; }

  MatchResults table;
  mutable int calls = 0;
  mutable bool stopped = false;
};

// Rule results by rule name; a name listed in `throws` fails, one in `exhausts` runs out of
// memory.
struct Script {
  std::map<std::string, RuleCheckResult> results;
  std::vector<std::string> throws;
  std::vector<std::string> exhausts;
  std::vector<std::string> checked;

  RuleCheckResult For(const std::string& name) {
    checked.push_back(name);
    for (const auto& t : throws) {
      if (t == name) throw std::runtime_error("rule failed");
    }
    for (const auto& t : exhausts) {
      if (t == name) throw std::bad_alloc();
    }
    const auto found = results.find(name);
    return found == results.end() ? RuleCheckResult{} : found->second;
  }
};

class FakeRules : public analysis::IAnalyserRules {
 public:
  explicit FakeRules(Script& script) : script(script) {}
  RuleCheckResult CheckRule(const RuleInfo& rule, const MatchResults&) override {
    return script.For(rule.name);
  }
  Script& script;
};

class FakeRulesV2 : public analysis::IAnalyserRulesV2 {
 public:
  explicit FakeRulesV2(Script& script) : script(script) {}
  RuleCheckResult CheckRule(const RuleInfoV2& rule, const MatchResults&,
                            const std::shared_ptr<analysis::IAnalyserMatchesSettings>&,
                            const std::shared_ptr<web_analysis::WebDataExtractor>&,
                            bool detailed) override {
    lastDetailed = detailed;
    return script.For(rule.name);
  }
  Script& script;
  bool lastDetailed = false;
};

// Answers rule checks by name: true turns off forever, false makes silent.
class ScriptedService : public rms::IRecordManagementService {
 public:
  class Request : public rms::IRequest {
   public:
    explicit Request(ScriptedService& service) : service(service) {}
    uint32_t AddCheck(const std::string& name) override {
      names.push_back(name);
      return static_cast<uint32_t>(names.size() - 1);
    }
    uint32_t AddCheck(uint64_t) override { return 1000; }
    void Send(rms::IResponseHandler* handler) override {
      for (uint32_t i = 0; i < names.size(); ++i) {
        const auto found = service.answers.find(names[i]);
        if (found != service.answers.end()) handler->OnResponse(i, found->second);
      }
    }
    ScriptedService& service;
    std::vector<std::string> names;
  };
  std::shared_ptr<rms::IRequest> CreateRequest() override {
    ++requests;
    return std::make_shared<Request>(*this);
  }
  std::map<std::string, bool> answers;
  int requests = 0;
};

class RecordingSender : public p2p::IP2PSender {
 public:
  void Send(const std::vector<p2p::SendItem>& items,
            const std::shared_ptr<web_analysis::WebDataExtractor>&) override {
    ++calls;
    for (const auto& item : items) verdicts.push_back(item.verdict);
  }
  int calls = 0;
  Texts verdicts;
};

RuleInfo V1(std::string name, Color color, Volume volume = Volume::Loud) {
  RuleInfo rule;
  rule.name = std::move(name);
  rule.color = color;
  rule.volume = volume;
  rule.matches = {"matchTrustedDomain"};
  return rule;
}

RuleInfoV2 V2(std::string name, Color color, Volume volume = Volume::Loud,
              Priority priority = Priority::Normal) {
  RuleInfoV2 rule;
  rule.name = std::move(name);
  rule.color = color;
  rule.volume = volume;
  rule.priority = priority;
  return rule;
}

RuleCheckResult Fired(std::vector<std::shared_ptr<IFeatureInfo>> features = {}) {
  RuleCheckResult result;
  result.state = 1;
  result.features = std::move(features);
  return result;
}

std::shared_ptr<IFeatureInfo> Feature(const std::string& name, Texts values, bool silent = false,
                                      Texts phishkits = {}) {
  std::list<IDataProvider::Item> items;
  for (const auto& v : values) {
    IDataProvider::Item item;
    item.value = v;
    item.silent = silent;
    if (!phishkits.empty()) item.extraFields[ExtraFieldID::phishkit] = phishkits;
    items.push_back(item);
  }
  return MakeFeatureInfo(name, std::move(items), false);
}

struct Engine {
  std::shared_ptr<FakeMatches> matches = std::make_shared<FakeMatches>();
  Script script;
  std::shared_ptr<FakeRules> rules = std::make_shared<FakeRules>(script);
  std::shared_ptr<FakeRulesV2> rulesV2 = std::make_shared<FakeRulesV2>(script);
  std::shared_ptr<std::vector<RuleInfo>> v1 = std::make_shared<std::vector<RuleInfo>>();
  std::shared_ptr<std::vector<RuleInfoV2>> v2 = std::make_shared<std::vector<RuleInfoV2>>();
  std::shared_ptr<IRoulette> roulette = detail::MakeSeededRoulette(5489);
  std::shared_ptr<ScriptedService> service = std::make_shared<ScriptedService>();
  std::shared_ptr<RecordingSender> sender = std::make_shared<RecordingSender>();
  std::shared_ptr<web_testing::RecordingTracer> tracer =
      std::make_shared<web_testing::RecordingTracer>();
  std::shared_ptr<SessionResources> resources = std::make_shared<SessionResources>();

  CheckResult Check(uint32_t mode = Normal, ContentType type = ContentType::HTML) {
    RuleAntiphishEngine engine(matches, rules, rulesV2, v1,
                               std::make_shared<const analysis::MatchSlots>(*v1), v2, roulette,
                               service, sender, resources, tracer);
    auto page =
        web_testing::ExtractorBuilder().Url(kUrl).Item(WebDataItem::ContentType, type).Build();
    return engine.Check(page, mode);
  }
  std::string LastLine() const { return tracer->Lines().back().text; }
};

TEST(PageCheckTest, VerdictTable) {
  Texts kits16, kits15;
  for (int i = 0; i < 16; ++i) kits16.push_back("kit" + std::to_string(i));
  kits15.assign(kits16.begin(), kits16.begin() + 15);
  // A fired phishing V1 rule with `keys` features, one item each; the first carries `kits`.
  auto firedWithKeys = [](int keys, Texts kits) {
    return [keys, kits](Engine& e) {
      e.v1->push_back(V1("p", Color::Black));
      std::vector<std::shared_ptr<IFeatureInfo>> features;
      for (int i = 0; i < keys; ++i) {
        features.push_back(Feature("f" + std::to_string(i), {"x"}, false, i == 0 ? kits : Texts{}));
      }
      e.script.results["p"] = Fired(features);
    };
  };
  struct Case {
    const char* what;
    std::function<void(Engine&)> setUp;
    Verdict verdict;
    std::string line;
  };
  const std::string u = kMaskedUrl;
  const Case cases[] = {
      {"phishing and whitelisting V1",
       [](Engine& e) {
         e.v1->push_back(V1("p", Color::Black));
         e.v1->push_back(V1("w", Color::White));
         e.script.results["p"] = Fired();
         e.script.results["w"] = Fired();
       },
       WHITELISTED, "Phishing at url " + u + " is whitelisted"},
      {"16 phishkits",
       [&](Engine& e) {
         e.v1->push_back(V1("p", Color::Black));
         e.script.results["p"] = Fired({Feature("f", {"x"}, false, kits16)});
       },
       SUSPICIOUS, "Suspicious Phishing detected at url " + u},
      {"15 phishkits",
       [&](Engine& e) {
         e.v1->push_back(V1("p", Color::Black));
         e.script.results["p"] = Fired({Feature("f", {"x"}, false, kits15)});
       },
       PHISHING, "Phishing detected at url " + u},
      {"21 triggered item keys",
       [](Engine& e) {
         e.v1->push_back(V1("p", Color::Black));
         std::vector<std::shared_ptr<IFeatureInfo>> features;
         for (int i = 0; i < 21; ++i) features.push_back(Feature("f" + std::to_string(i), {"x"}));
         e.script.results["p"] = Fired(features);
       },
       SUSPICIOUS, "Suspicious Phishing detected at url " + u},
      {"20 triggered item keys", firedWithKeys(20, {}), PHISHING, "Phishing detected at url " + u},
      {"15 phishkits and 21 keys", firedWithKeys(21, kits15), SUSPICIOUS,
       "Suspicious Phishing detected at url " + u},
      {"15 phishkits and 20 keys", firedWithKeys(20, kits15), PHISHING,
       "Phishing detected at url " + u},
      {"silent phishing V1 and whitelisting",
       [](Engine& e) {
         e.v1->push_back(V1("s", Color::Black, Volume::Silent));
         e.v1->push_back(V1("w", Color::White));
         e.script.results["s"] = Fired();
         e.script.results["w"] = Fired();
       },
       CLEAN, "Phishing not detected at url " + u},
      {"silent priority V2 and whitelisting",
       [](Engine& e) {
         e.v2->push_back(V2("s", Color::Black, Volume::Silent, Priority::High));
         e.v1->push_back(V1("w", Color::White));
         e.script.results["s"] = Fired();
         e.script.results["w"] = Fired();
       },
       SILENT, "Phishing silently detected at url " + u},
      {"an unfired black V1 with the item flag",
       [](Engine& e) {
         e.v1->push_back(V1("p", Color::Black));
         RuleCheckResult flagged;
         flagged.itemFlag = 1;
         e.script.results["p"] = flagged;
       },
       SILENT, "Phishing silently detected at url " + u},
      {"an unfired white V1 with the item flag",
       [](Engine& e) {
         e.v1->push_back(V1("w", Color::White));
         RuleCheckResult flagged;
         flagged.itemFlag = 1;
         e.script.results["w"] = flagged;
       },
       CLEAN, "Phishing not detected at url " + u},
      {"silent whitelisting only",
       [](Engine& e) {
         e.v1->push_back(V1("w", Color::White, Volume::Silent));
         e.script.results["w"] = Fired();
       },
       CLEAN, "Phishing not detected at url " + u},
  };
  for (const Case& c : cases) {
    Engine e;
    c.setUp(e);
    const CheckResult result = e.Check();
    EXPECT_EQ(result.verdict, c.verdict) << c.what;
    EXPECT_EQ(e.LastLine(), c.line) << c.what;
  }
}

TEST(PageCheckTest, AnUnknownPageIsUnsupportedWithoutMatchersOrRequests) {
  Engine e;
  e.v1->push_back(V1("p", Color::Black));
  const CheckResult result = e.Check(Normal, ContentType::Unknown);
  EXPECT_EQ(result.verdict, UNSUPPORTED);
  EXPECT_TRUE(result.triggeredRules.empty());
  EXPECT_EQ(e.matches->calls, 0);
  EXPECT_EQ(e.service->requests, 0);
  EXPECT_EQ(e.LastLine(),
            std::string("Page ") + kMaskedUrl + " has unknown content type, skipping");
}

TEST(PageCheckTest, ACheckStartsWithAnEmptyLookupMemo) {
  Engine e;
  const std::string text(LookupMemo::kMinBytes, 'x');
  e.resources->GetLookupMemo()->Store(&e, text, {1});
  e.Check();
  EXPECT_EQ(e.resources->GetLookupMemo()->Find(&e, text), nullptr);
}

TEST(PageCheckTest, AFailingRuleCountsAsNotFiredAndTheOthersRun) {
  Engine e;
  e.v1->push_back(V1("bad", Color::Black));
  e.v1->push_back(V1("good", Color::Black));
  e.script.throws = {"bad"};
  e.script.results["good"] = Fired();
  const CheckResult result = e.Check();
  EXPECT_EQ(result.verdict, PHISHING);
  ASSERT_EQ(result.triggeredRules.size(), 1u);
  EXPECT_EQ(result.triggeredRules[0].name, "good");
  bool traced = false;
  for (const auto& line : e.tracer->Lines()) {
    traced |=
        line.level == 500 && line.text == "Caught exception rule failed while checking rule bad";
  }
  EXPECT_TRUE(traced);
}

// Out of memory is no answer of the rule: the check ends UNKNOWN, the later rules unchecked.
TEST(PageCheckTest, ARuleOutOfMemoryGivesUnknown) {
  Engine e;
  e.v1->push_back(V1("exhausted", Color::Black));
  e.v1->push_back(V1("good", Color::Black));
  e.script.exhausts = {"exhausted"};
  e.script.results["good"] = Fired();
  const CheckResult result = e.Check();
  EXPECT_EQ(result.verdict, UNKNOWN);
  EXPECT_TRUE(result.triggeredRules.empty());
  EXPECT_EQ(e.script.checked, Texts{"exhausted"});
  EXPECT_EQ(e.LastLine(),
            std::string("Caught exception std::bad_alloc while processing url ") + kMaskedUrl);
}

TEST(PageCheckTest, AFailingMatcherGivesUnknownWithEmptyCollections) {
  Engine e;
  class Throwing : public FakeMatches {
    MatchResults Match(const std::shared_ptr<web_analysis::WebDataExtractor>&,
                       const ISessionResources*,
                       const std::shared_ptr<IStopStrategy>&) const override {
      throw std::runtime_error("matcher failed");
    }
  };
  e.matches = std::make_shared<Throwing>();
  const CheckResult result = e.Check();
  EXPECT_EQ(result.verdict, UNKNOWN);
  EXPECT_TRUE(result.triggeredMatches.empty());
  EXPECT_EQ(e.LastLine(),
            std::string("Caught exception matcher failed while processing url ") + kMaskedUrl);
}

TEST(PageCheckTest, StopOnWhitelistedRunsOnlyPriorityV2Rules) {
  Engine e;
  e.matches->table = MatchResultsBuilder().Add(Match::matchTrustedDomain, true).Build();
  e.v1->push_back(V1("v1", Color::Black));
  e.v2->push_back(V2("normal", Color::Black));
  e.v2->push_back(V2("high", Color::Black, Volume::Loud, Priority::High));
  e.Check(StopOnWhitelisted);
  EXPECT_TRUE(e.matches->stopped);
  EXPECT_EQ(e.script.checked, (Texts{"v1", "high"}));
  Engine other;
  other.matches->table = e.matches->table;
  other.v2->push_back(V2("normal", Color::Black));
  other.Check(Normal);
  EXPECT_FALSE(other.matches->stopped);
  EXPECT_EQ(other.script.checked, Texts{"normal"});
}

TEST(PageCheckTest, SampledSilentRulesRunWhenTheRouletteWins) {
  for (bool alwaysWin : {false, true}) {
    Engine e;
    if (alwaysWin) e.roulette = MakeAlwaysWinRoulette();
    RuleInfoV2 sampled = V2("sampled", Color::Black, Volume::Silent);
    sampled.sampleRate = 0.0;
    RuleInfoV2 loud = V2("loud", Color::Black);
    loud.sampleRate = 0.0;  // ignored: not silent
    e.v2->push_back(std::move(sampled));
    e.v2->push_back(std::move(loud));
    e.Check();
    EXPECT_EQ(e.script.checked, alwaysWin ? (Texts{"sampled", "loud"}) : Texts{"loud"});
  }
}

// Every spin of the one shared roulette takes a draw: a rule skipped for a whitelisted page
// must take none, or the draws of every other session move.
TEST(PageCheckTest, RulesSkippedOnAWhitelistedPageTakeNoDraw) {
  struct CountingRoulette final : IRoulette {
    bool Spin(double) override {
      ++spins;
      return true;
    }
    int spins = 0;
  };
  Engine e;
  const auto roulette = std::make_shared<CountingRoulette>();
  e.roulette = roulette;
  e.matches->table = MatchResultsBuilder().Add(Match::matchTrustedDomain, true).Build();
  RuleInfoV2 normal = V2("normal", Color::Black, Volume::Silent);
  normal.sampleRate = 0.5;
  RuleInfoV2 high = V2("high", Color::Black, Volume::Silent, Priority::High);
  high.sampleRate = 0.5;
  e.v2->push_back(std::move(normal));
  e.v2->push_back(std::move(high));
  e.Check(StopOnWhitelisted);
  EXPECT_EQ(roulette->spins, 1);
  EXPECT_EQ(e.script.checked, Texts{"high"});
  e.Check(Normal);
  EXPECT_EQ(roulette->spins, 3);
}

TEST(PageCheckTest, CloudAnswersAndPageSamples) {
  Engine e;
  RuleInfoV2 off = V2("off", Color::Black);
  RuleInfoV2 silent = V2("silent", Color::Black);
  off.sampleDataTypes.set(0);
  silent.sampleDataTypes.set(0);
  e.v2->push_back(std::move(off));
  e.v2->push_back(std::move(silent));
  e.script.results["off"] = Fired();
  e.script.results["silent"] = Fired();
  e.service->answers = {{"off", true}, {"silent", false}};
  const CheckResult result = e.Check();
  ASSERT_EQ(result.triggeredRules.size(), 1u);
  EXPECT_EQ(result.triggeredRules[0].name, "silent");
  EXPECT_EQ(result.triggeredRules[0].volume, Volume::Silent);
  EXPECT_EQ(result.verdict, SILENT);
  EXPECT_EQ(e.sender->calls, 1);
  EXPECT_EQ(e.sender->verdicts, Texts{"QV:silent"});
  EXPECT_EQ(e.service->requests, 2);
}

TEST(PageCheckTest, DetailedModeReportsMore) {
  Engine e;
  e.v2->push_back(V2("unfired", Color::Black));
  e.v2->push_back(V2("fired", Color::Black));
  RuleCheckResult unfired;
  unfired.features = {Feature("display", {"a"})};
  e.script.results["unfired"] = unfired;
  e.script.results["fired"] = Fired({Feature("quiet", {"s"}, true)});
  e.v1->push_back(V1("v1silent", Color::Black));
  RuleInfo& v1 = e.v1->back();
  v1.extraFields[ExtraFieldID::attack_type];  // an empty list still makes its entry
  e.script.results["v1silent"] = Fired({Feature("v1f", {"x"}, true, {"hidden kit"})});

  const CheckResult normal = e.Check(Normal);
  EXPECT_EQ(normal.triggeredMatches.count("display"), 0u);
  EXPECT_EQ(normal.triggeredItems.count("quiet"), 0u);
  // Silent items give no extra fields; the rule's own still count.
  EXPECT_EQ(normal.extraFields.count(ExtraFieldID::phishkit), 0u);
  EXPECT_EQ(normal.extraFields.count(ExtraFieldID::attack_type), 1u);

  const CheckResult detailed = e.Check(Detailed);
  EXPECT_TRUE(e.rulesV2->lastDetailed);
  EXPECT_EQ(detailed.triggeredMatches.count("display"), 1u);
  EXPECT_EQ(detailed.triggeredItems.at("quiet"), std::set<std::string>{"s"});
  EXPECT_EQ(detailed.triggeredItems.count("v1f"), 0u);
  EXPECT_EQ(detailed.extraFields.count(ExtraFieldID::attack_type), 1u);
  EXPECT_EQ(detailed.extraFields.count(ExtraFieldID::phishkit), 0u);
  for (const auto& rule : detailed.triggeredRules) {
    if (rule.name == "v1silent") {
      EXPECT_EQ(rule.priority, Priority::Normal);
    }
  }
}

TEST(PageCheckTest, ItemTextsAndSilentItems) {
  Engine e;
  const std::string digest(32, '\xab');
  const std::string normalized(32, '\xcd');
  e.matches->table = MatchResultsBuilder()
                         .Add(Match::matchHtmlByHash, true, {{digest, false}})
                         .Add(Match::matchHtmlNormalizedByHash, false, {{normalized, true}})
                         .Add(Match::matchHasSubstringsNormalized, false, {{"quiet", true}})
                         .Build();
  e.v1->push_back(V1("p", Color::Black));
  e.script.results["p"] = Fired(
      {Feature("matchHtmlByHash", {digest}), Feature("matchHtmlNormalizedByHash", {normalized})});
  const CheckResult result = e.Check();
  std::string hex;
  std::string normalizedHex;
  for (int i = 0; i < 32; ++i) {
    hex += "ab";
    normalizedHex += "cd";
  }
  EXPECT_EQ(result.triggeredItems.at("matchHtmlByHash"), std::set<std::string>{hex});
  EXPECT_EQ(result.triggeredItems.at("matchHtmlNormalizedByHash"),
            std::set<std::string>{normalizedHex});
  EXPECT_EQ(result.silentItems.at("matchHtmlNormalizedByHash"),
            std::set<std::string>{normalizedHex});
  EXPECT_EQ(result.silentItems.at("matchHasSubstringsNormalized"), std::set<std::string>{"quiet"});
  EXPECT_EQ(result.triggeredMatches, std::set<std::string>{"matchHtmlByHash"});
}

// The real V1 analyser that does not let the page check screen its rules: every rule checked.
class UnscreenedRules : public analysis::IAnalyserRules {
 public:
  RuleCheckResult CheckRule(const RuleInfo& rule, const MatchResults& matches) override {
    return real.CheckRule(rule, matches);
  }
  RuleCheckResult CheckRuleBySlots(const RuleInfo& rule, const MatchResults& matches,
                                   const std::vector<uint32_t>& slots,
                                   const analysis::MatchSlots::Found& found) override {
    return real.CheckRuleBySlots(rule, matches, slots, found);
  }
  analysis::AnalyserRules real{nullptr};
};

// Random V1 rules (some without a name) over random match tables (silent items, results of
// ids without a name, a cloud-checked match, cloud answers): the check with the screen gives
// the check of every rule, its requests and its trace lines.
TEST(PageCheckTest, ScreenedRulesCheckAsEveryRuleChecked) {
  std::mt19937 random(69);
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  const Texts kNames = {"matchUntrustedDomain", "matchHtmlByHash", "matchHtmlNormalizedByHash",
                        "matchTrustedUrl",      "template a",      "template b"};
  auto render = [](const CheckResult& r, const ScriptedService& service,
                   const web_testing::RecordingTracer& tracer) {
    std::string text = std::to_string(r.verdict) + "|";
    for (const auto& t : r.triggeredMatches) text += t + ",";
    for (const auto& t : r.triggeredRules) {
      text += t.name + ":" + std::to_string(static_cast<int>(t.volume)) + ",";
    }
    for (const auto& [name, items] : r.triggeredItems) {
      for (const auto& item : items) text += name + "=" + item + ",";
    }
    for (const auto& [name, items] : r.silentItems) {
      for (const auto& item : items) text += name + "~" + item + ",";
    }
    for (const auto& [id, texts] : r.extraFields) {
      for (const auto& t : texts) text += std::to_string(static_cast<int>(id)) + "+" + t + ",";
    }
    text += "|" + std::to_string(service.requests);
    for (const auto& line : tracer.Lines()) text += "|" + line.text;
    return text;
  };
  size_t fired = 0;
  for (int set = 0; set < 30; ++set) {
    auto rules = std::make_shared<std::vector<RuleInfo>>();
    for (size_t i = 1 + pick(30); i > 0; --i) {
      RuleInfo rule = V1(pick(15) == 0 ? "" : "r" + std::to_string(i),
                         pick(4) == 0 ? Color::White : Color::Black,
                         pick(3) == 0 ? Volume::Silent : Volume::Loud);
      rule.matches.clear();
      for (size_t count = 1 + pick(3); count > 0; --count) {
        rule.matches.push_back(kNames[pick(kNames.size())]);
      }
      if (pick(3) == 0) rule.extraFields[ExtraFieldID::organizations] = {"Bank"};
      rules->push_back(std::move(rule));
    }
    for (int page = 0; page < 10; ++page) {
      MatchResults table;
      for (const std::string& name : kNames) {
        if (pick(3) == 0) continue;
        analysis::MatchResult& result = table[name];
        result.id = pick(8) == 0 ? Match::matchNotSet
                                 : (name.rfind("match", 0) == 0 ? Match::FromString(name)
                                                                : Match::matchNodeTemplate);
        result.positive = pick(3) != 0;
        for (size_t count = pick(3); count > 0; --count) {
          IDataProvider::Item item;
          item.value = name + std::to_string(count) + "-digest-of-eight-bytes";
          item.silent = pick(4) == 0;
          result.items.push_back(item);
        }
      }
      std::map<std::string, bool> answers;
      for (const RuleInfo& rule : *rules) {
        if (pick(6) == 0) answers[rule.name] = pick(2) == 0;
      }
      std::string outcomes[2];
      for (int screened = 0; screened < 2; ++screened) {
        Engine e;
        e.v1 = rules;
        e.matches->table = table;
        e.service->answers = answers;
        std::shared_ptr<analysis::IAnalyserRules> analyser;
        if (screened == 1) {
          analyser = std::make_shared<analysis::AnalyserRules>(nullptr);
        } else {
          analyser = std::make_shared<UnscreenedRules>();
        }
        RuleAntiphishEngine engine(e.matches, analyser, e.rulesV2, e.v1,
                                   std::make_shared<const analysis::MatchSlots>(*e.v1), e.v2,
                                   e.roulette, e.service, e.sender, e.resources, e.tracer);
        auto pageItem = web_testing::ExtractorBuilder()
                            .Url(kUrl)
                            .Item(WebDataItem::ContentType, ContentType::HTML)
                            .Build();
        const CheckResult result = engine.Check(pageItem, Normal);
        fired += result.triggeredRules.size();
        outcomes[screened] = render(result, *e.service, *e.tracer);
      }
      EXPECT_EQ(outcomes[1], outcomes[0]) << "set " << set << " page " << page;
    }
  }
  EXPECT_GT(fired, 100u);
}

TEST(VerdictTest, NamesAndPredicates) {
  EXPECT_STREQ(VerdictToString(static_cast<Verdict>(3)), "UNKNOWN");
  EXPECT_STREQ(VerdictToString(static_cast<Verdict>(7)), "UNKNOWN");
  EXPECT_STREQ(VerdictToString(static_cast<Verdict>(-1)), "UNKNOWN");
  EXPECT_STREQ(VerdictToString(WHITELISTED), "WHITELISTED");
  EXPECT_FALSE(IsPhishingDetected(UNKNOWN));
  EXPECT_FALSE(IsPhishingDetected(UNSUPPORTED));
  EXPECT_TRUE(IsPhishingDetected(SILENT));
  EXPECT_FALSE(IsSilentDetection(PHISHING));
  EXPECT_TRUE(IsSilentDetection(WHITELISTED));
}

TEST(MardelSessionFactoryTest, SessionsShareTheEngineButNotTheirAnalysers) {
  auto matches = std::make_shared<FakeMatches>();
  matches->table = MatchResultsBuilder().Add(Match::matchTrustedUrl, true).Build();
  DatabaseInfo info;
  info.version = 5;
  info.commit = "abc";
  auto factory = std::make_shared<MardelSessionFactory>(
      matches, std::make_shared<std::vector<RuleInfo>>(),
      std::make_shared<std::vector<RuleInfoV2>>(), info, MakeAlwaysWinRoulette(),
      rms::MakeRecordManagementServiceStub(), nullptr);
  EXPECT_EQ(factory->GetDatabaseInfo().commit, "abc");
  auto page = web_testing::ExtractorBuilder().Url("https://h/").Build();
  EXPECT_TRUE(factory->MatchBuiltin("matchTrustedUrl", page));
  auto first = factory->CreateSession(p2p::MakeP2PSenderStub());
  auto second = factory->CreateSession(p2p::MakeP2PSenderStub());
  factory.reset();
  auto html = web_testing::ExtractorBuilder()
                  .Url("https://h/")
                  .Item(WebDataItem::ContentType, ContentType::HTML)
                  .Build();
  EXPECT_EQ(first->Check(html, Normal).verdict, CLEAN);
  EXPECT_EQ(second->Check(html, Normal).triggeredMatches, std::set<std::string>{"matchTrustedUrl"});
  EXPECT_EQ(CheckedFeatureMatch(0), Match::matchTrustedDomain);
  EXPECT_EQ(CheckedFeatureMatch(1), Match::matchTrustedUrl);
  EXPECT_EQ(CheckedFeatureMatch(2), Match::matchSkipTrustedDomain);
  EXPECT_EQ(CheckedFeatureMatch(9), Match::matchNotSet);
}

}  // namespace
}  // namespace phishing
