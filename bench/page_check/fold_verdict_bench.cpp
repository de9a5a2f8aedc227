// The last steps of a page check, the fold of the match table and the rule results into the
// check result and the choice of the verdict, for 1,000 V1 and 1,000 V2 rules that all fire.
// The analysers are fakes that hand back results built before the timed loop (each V1 result one
// feature of three items, each V2 result two features of two items, one with item keys; every
// item with an organisation and a phishing kit), so that the check costs little besides the fold.
//   Check/1   the whole check (fake analysers, cloud stubs), every rule fired
//   Check/0   baseline of Check/1: the same check with no rule fired (nothing to fold)
//   Fold/1    FoldCheckResult alone over the results of Check/1; baseline Check/1
#include <benchmark/benchmark.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratio_report.h"
#include "engine/analysis/feature_info.h"
#include "engine/check_fold.h"
#include "engine/data_providers/session_resources.h"
#include "engine/mardel_session.h"
#include "engine/p2p_sender.h"
#include "engine/rms/record_management.h"
#include "engine/roulette.h"
#include "testing/engine/match_results_builder.h"
#include "testing/web_analysis/extractor_builder.h"
#include "web_analysis/content_type.h"

namespace {

using phishing::analysis::MatchResults;
using phishing::analysis::RuleCheckResult;

constexpr int kRules = 1000;  // of each kind

phishing::IDataProvider::Item Item(const std::string& value, int rule) {
  phishing::IDataProvider::Item item;
  item.value = value;
  item.extraFields[phishing::ExtraFieldID::organizations] = {"org" + std::to_string(rule % 50)};
  item.extraFields[phishing::ExtraFieldID::phishkit] = {"kit" + std::to_string(rule % 200)};
  return item;
}

std::shared_ptr<phishing::IFeatureInfo> Feature(const std::string& name, int rule, int items,
                                                bool keys) {
  std::list<phishing::IDataProvider::Item> list;
  for (int i = 0; i < items; ++i) {
    list.push_back(Item(name + " text " + std::to_string(rule) + "." + std::to_string(i), rule));
  }
  return phishing::MakeFeatureInfo(name, std::move(list), keys);
}

// Results in rule order; the fakes answer the n-th rule of a check with the n-th result.
struct Results {
  std::vector<RuleCheckResult> v1;
  std::vector<RuleCheckResult> v2;
};

Results MakeResults(bool fired) {
  Results results;
  for (int rule = 0; rule < kRules; ++rule) {
    RuleCheckResult v1;
    RuleCheckResult v2;
    if (fired) {
      v1.state = 1;
      v1.features = {Feature("matchHasSubstringsNormalized", rule, 3, false)};
      v2.state = 1;
      v2.features = {Feature("feature" + std::to_string(rule % 100), rule, 2, false),
                     Feature("list" + std::to_string(rule % 100), rule, 2, true)};
    }
    results.v1.push_back(std::move(v1));
    results.v2.push_back(std::move(v2));
  }
  return results;
}

class FakeMatches : public phishing::analysis::IAnalyserMatches {
 public:
  MatchResults Match(const std::shared_ptr<web_analysis::WebDataExtractor>&,
                     const phishing::ISessionResources*,
                     const std::shared_ptr<IStopStrategy>&) const override {
    return table;
  }
  phishing::analysis::MatchResult MatchFeature(
      const std::shared_ptr<web_analysis::WebDataExtractor>&, const phishing::ISessionResources*,
      const std::string& name) const override {
    return table.at(name);
  }
  std::shared_ptr<phishing::IDataProviders> GetDataProviders() const override { return nullptr; }

  MatchResults table = phishing::testing::MatchResultsBuilder()
                           .Add(phishing::Match::matchHasSubstringsNormalized, true,
                                {{"verify your account", false}, {"quietly watched", true}})
                           .Add(phishing::Match::matchTrustedDomain, false)
                           .Build();
};

class FakeRules : public phishing::analysis::IAnalyserRules {
 public:
  explicit FakeRules(const std::vector<RuleCheckResult>& results) : m_results(results) {}
  RuleCheckResult CheckRule(const phishing::RuleInfo&, const MatchResults&) override {
    const RuleCheckResult& result = m_results[m_next];
    m_next = (m_next + 1) % m_results.size();
    return result;
  }

 private:
  const std::vector<RuleCheckResult>& m_results;
  size_t m_next = 0;
};

class FakeRulesV2 : public phishing::analysis::IAnalyserRulesV2 {
 public:
  explicit FakeRulesV2(const std::vector<RuleCheckResult>& results) : m_results(results) {}
  RuleCheckResult CheckRule(const phishing::RuleInfoV2&, const MatchResults&,
                            const std::shared_ptr<phishing::analysis::IAnalyserMatchesSettings>&,
                            const std::shared_ptr<web_analysis::WebDataExtractor>&, bool) override {
    const RuleCheckResult& result = m_results[m_next];
    m_next = (m_next + 1) % m_results.size();
    return result;
  }

 private:
  const std::vector<RuleCheckResult>& m_results;
  size_t m_next = 0;
};

// Every rule black and loud; the V1 rules name a match the cloud does not check, so every fired
// rule of both kinds is registered with the rule request.
struct Rules {
  Rules() {
    for (int rule = 0; rule < kRules; ++rule) {
      phishing::RuleInfo v1;
      v1.name = "v1 rule " + std::to_string(rule);
      v1.matches = {"matchTrustedDomain"};
      v1.extraFields[phishing::ExtraFieldID::attack_type] = {"credential theft"};
      v1s->push_back(std::move(v1));
      phishing::RuleInfoV2 v2;
      v2.name = "v2 rule " + std::to_string(rule);
      v2.extraFields[phishing::ExtraFieldID::stolen_data_types] = {"card"};
      v2s->push_back(std::move(v2));
    }
  }
  std::shared_ptr<std::vector<phishing::RuleInfo>> v1s =
      std::make_shared<std::vector<phishing::RuleInfo>>();
  std::shared_ptr<std::vector<phishing::RuleInfoV2>> v2s =
      std::make_shared<std::vector<phishing::RuleInfoV2>>();
};

const Rules& TheRules() {
  static const Rules rules;
  return rules;
}

const Results& TheResults(bool fired) {
  static const Results firedResults = MakeResults(true);
  static const Results unfiredResults = MakeResults(false);
  return fired ? firedResults : unfiredResults;
}

std::shared_ptr<web_analysis::WebDataExtractor> Page() {
  return web_testing::ExtractorBuilder()
      .Url("https://shop.example/login")
      .Item(web_analysis::WebDataItem::ContentType, web_analysis::ContentType::HTML)
      .Build();
}

void BM_Check(benchmark::State& state) {
  const bool fired = state.range(0) == 1;
  const Results& results = TheResults(fired);
  phishing::RuleAntiphishEngine engine(
      std::make_shared<FakeMatches>(), std::make_shared<FakeRules>(results.v1),
      std::make_shared<FakeRulesV2>(results.v2), TheRules().v1s,
      std::make_shared<const phishing::analysis::MatchSlots>(*TheRules().v1s), TheRules().v2s,
      phishing::MakeAlwaysWinRoulette(), phishing::rms::MakeRecordManagementServiceStub(),
      phishing::p2p::MakeP2PSenderStub(), std::make_shared<phishing::SessionResources>(), nullptr);
  const auto page = Page();
  benchmark::DoNotOptimize(engine.Check(page, phishing::Normal).verdict);  // warm
  for (auto _ : state) benchmark::DoNotOptimize(engine.Check(page, phishing::Normal).verdict);
}

void BM_Fold(benchmark::State& state) {
  const Results& results = TheResults(true);
  const MatchResults matches = FakeMatches().table;
  for (auto _ : state) {
    phishing::CheckResult result;
    benchmark::DoNotOptimize(phishing::detail::FoldCheckResult(matches, *TheRules().v1s, results.v1,
                                                               *TheRules().v2s, results.v2,
                                                               phishing::Normal, result));
  }
}

BENCHMARK(BM_Check)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Fold)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return mardel_bench::RunWithRatios(argc, argv,
                                     {{"BM_Check/1", "BM_Check/0"}, {"BM_Fold", "BM_Check"}});
}
