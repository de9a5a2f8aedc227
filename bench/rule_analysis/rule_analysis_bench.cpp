// Cost of checking 1,000 V2 rules against one 100 KB page, with the rules converted normally
// (results shared under 20 calculation identifiers) and deoptimised (checked in detailed
// mode, nothing shared), in one run; and the number of feature records that 100 checks of one
// session return. The body is real HTML from /usr/share/doc; the rules read it through the
// extractor and look titles and the URL up in a string provider.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <boost/filesystem.hpp>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/analysis/analyser_rules_v2.h"
#include "engine/analysis/convert.h"
#include "engine/compiler/json_input.h"
#include "engine/compiler/node_json.h"
#include "engine/data_providers/data_provider_map.h"
#include "engine/data_providers/session_resources.h"
#include "engine/data_providers/strings.h"
#include "web_analysis/web_data_extractor.h"

namespace {

constexpr size_t kBodySize = 100 * 1024;
constexpr int kRules = 1000;
constexpr int kSharedIds = 20;
constexpr char kUrl[] = "http://www.paypal.com.evil.example/login?id=1";

// Real pages, concatenated into one document of kBodySize bytes.
std::string Body() {
  std::vector<std::string> paths;
  for (boost::filesystem::recursive_directory_iterator it("/usr/share/doc"), end; it != end; ++it) {
    if (it->path().extension() == ".html" && boost::filesystem::is_regular_file(it->path()))
      paths.push_back(it->path().string());
  }
  std::sort(paths.begin(), paths.end());
  std::string body = "<!DOCTYPE html><html><head><title>Sign in</title></head><body>";
  for (const std::string& path : paths) {
    std::ifstream file(path, std::ios::binary);
    body.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (body.size() >= kBodySize) break;
  }
  body.resize(std::min(body.size(), kBodySize));
  return body;
}

std::string Node(const std::string& type, const std::string& members,
                 const std::vector<std::string>& subnodes = {}) {
  std::string text = R"({"self":{"type":")" + type + "\"" + members + "}";
  if (!subnodes.empty()) {
    text += R"(,"subnodes":[)";
    for (size_t i = 0; i < subnodes.size(); ++i) text += (i ? "," : "") + subnodes[i];
    text += "]";
  }
  return text + "}";
}

// OR(AND(an expression: the host's brand in the body, an untrusted domain), a "list" feature
// over the titles and the URL). Rules of one group share the expression's and the feature's
// results.
std::string RuleTree(int rule) {
  const std::string group = std::to_string(rule % kSharedIds);
  const std::string regex =
      Node("OperatorRegex", R"(,"regex":"(?i).*(paypal|bank)" + group + R"().*")",
           {Node("PLRValue", R"(,"input":"URL.HOST")")});
  const std::string brandInBody =
      Node("OperatorPlExpression", R"(,"name":"brand_in_body","calculationId":"e)" + group + "\"",
           {Node("OperatorICaseStrin", "", {regex, Node("PLRValue", R"(,"input":"HTML")")})});
  const std::string untrusted = Node("FeatureBuiltin", R"(,"name":"matchUntrustedDomain")");
  const std::string feature =
      Node("FeatureCustom",
           R"(,"nameFeature":"brand","checks":["equal"],"nameParameters":"brands","list":1,)"
           R"("inputItemNames":["header_titles","url"],"calculationId":"c)" +
               group + "\"");
  return Node("OperatorOr", "", {Node("OperatorAnd", "", {brandInBody, untrusted}), feature});
}

struct Fixture {
  Fixture() {
    auto map = std::make_shared<phishing::DataProviderMap>();
    auto brands =
        phishing::EmplaceDataProvider<phishing::data_providers::Strings>(*map, {"brands", "equal"});
    for (const char* value : {"Sign in", "Log in", kUrl}) {
      phishing::IDataProvider::Item item;
      item.value = value;
      brands->Add(item);
    }
    providers = std::make_shared<phishing::DataProvidersImpl>(map);
    for (bool deoptimize : {false, true}) {
      auto& rules = deoptimize ? deoptimized : optimized;
      for (int i = 0; i < kRules; ++i) {
        phishing::RuleInfoV2 rule;
        rule.name = "rule" + std::to_string(i);
        const auto tree =
            phishing::compiler::ReadNode(phishing::compiler::ParseJsonText(RuleTree(i)));
        rule.tree = phishing::analysis::Convert(tree, providers, deoptimize, nullptr);
        rules.push_back(std::move(rule));
      }
    }
    phishing::analysis::MatchResult& match = matches["matchUntrustedDomain"];
    match.id = phishing::Match::matchUntrustedDomain;
    match.positive = true;
    match.items.emplace_back();
    match.items.back().value = "evil.example";
    page = std::make_shared<web_analysis::WebDataExtractor>(kUrl, Body(), "text/html", nullptr,
                                                            nullptr);
  }

  std::shared_ptr<phishing::IDataProviders> providers;
  std::vector<phishing::RuleInfoV2> optimized;
  std::vector<phishing::RuleInfoV2> deoptimized;
  phishing::analysis::MatchResults matches;
  std::shared_ptr<web_analysis::WebDataExtractor> page;
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

// One check: every rule through the session's analyser; returns the records returned.
size_t CheckAll(phishing::analysis::AnalyserRulesV2& analyser,
                const std::vector<phishing::RuleInfoV2>& rules, bool detailed) {
  Fixture& f = Shared();
  size_t features = 0;
  for (const auto& rule : rules) {
    features += analyser.CheckRule(rule, f.matches, nullptr, f.page, detailed).features.size();
  }
  return features;
}

// Each iteration is one page check in a new session.
void MeasureCheck(benchmark::State& state, bool deoptimize) {
  Fixture& f = Shared();
  const auto& rules = deoptimize ? f.deoptimized : f.optimized;
  size_t features = 0;
  for (int warm = 0; warm < 2; ++warm) {
    phishing::analysis::AnalyserRulesV2 analyser(std::make_shared<phishing::SessionResources>(),
                                                 nullptr);
    features = CheckAll(analyser, rules, deoptimize);
  }
  for (auto _ : state) {
    phishing::analysis::AnalyserRulesV2 analyser(std::make_shared<phishing::SessionResources>(),
                                                 nullptr);
    benchmark::DoNotOptimize(CheckAll(analyser, rules, deoptimize));
  }
  state.counters["features_per_check"] = static_cast<double>(features);
}

void BM_CheckOptimized(benchmark::State& state) { MeasureCheck(state, false); }
void BM_CheckDeoptimized(benchmark::State& state) { MeasureCheck(state, true); }

// 100 checks of one session: the records returned by the first and by the last.
void BM_FeaturesOverChecks(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    phishing::analysis::AnalyserRulesV2 analyser(std::make_shared<phishing::SessionResources>(),
                                                 nullptr);
    size_t first = 0;
    size_t last = 0;
    for (int check = 0; check < 100; ++check) {
      last = CheckAll(analyser, f.optimized, false);
      if (check == 0) first = last;
    }
    state.counters["features_first_check"] = static_cast<double>(first);
    state.counters["features_100th_check"] = static_cast<double>(last);
  }
}

BENCHMARK(BM_CheckOptimized)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_CheckDeoptimized)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_FeaturesOverChecks)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
