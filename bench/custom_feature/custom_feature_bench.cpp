// A custom feature with an input-item pattern over a 1 MB HTML text holding 10,000 matches,
// looked up in an "equal" provider of 100,000 values, side by side with its two floors: the bare
// SearchAll over the same text and the bare lookups of the 10,000 captured groups (and both in
// a row). The difference is the feature's own cost: items, lists and records.
//   miss:   no group is listed, so every group is looked up and nothing is recorded
//   silent: every group is listed as silent, so every lookup leaves a record
// Allocations are counted per lookup (the floors' own included).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <list>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data_providers/data_provider_map.h"
#include "engine/data_providers/data_providers.h"
#include "engine/data_providers/session_resources.h"
#include "engine/data_providers/strings.h"
#include "engine/logical_ast/computer.h"
#include "engine/logical_ast/feature_custom.h"
#include "utils/regex/regex.h"
#include "web_analysis/content_type.h"
#include "web_analysis/utils/item_value.h"
#include "web_analysis/web_data_extractor.h"

namespace {

using web_analysis::WebDataItem;

std::atomic<size_t> g_allocations{0};

constexpr size_t kMatches = 10000;
constexpr size_t kValues = 100000;
constexpr size_t kTextBytes = 1 << 20;
constexpr char kPattern[] = "data-id=\"(\\w+)\"";

std::string Token(size_t i) { return "tok" + std::to_string(i * 7919 % 1000003); }

// Filler words with one data-id attribute every ~100 bytes, 10,000 in all.
std::string MakeHtml() {
  std::mt19937 random(11);
  std::string html = "<html><body>";
  const size_t step = kTextBytes / kMatches;
  for (size_t i = 0; i < kMatches; ++i) {
    std::string filler;
    while (filler.size() + 24 < step) {
      filler.append(3 + random() % 6, static_cast<char>('a' + random() % 26));
      filler += ' ';
    }
    html += "<p data-id=\"" + Token(i) + "\">" + filler + "</p>";
  }
  return html + "</body></html>";
}

struct Fixture {
  std::string html = MakeHtml();
  std::shared_ptr<phishing::DataProviderMap> map = std::make_shared<phishing::DataProviderMap>();
  std::shared_ptr<phishing::IDataProviders> providers =
      std::make_shared<phishing::DataProvidersImpl>(map);
  std::shared_ptr<phishing::ISessionResources> resources =
      std::make_shared<phishing::SessionResources>();
  std::shared_ptr<web_analysis::WebDataExtractor> page;
  utils::regex::pcre2::Regex regex{kPattern, true};
  std::vector<std::string> groups;

  // Fills ("miss", "equal") with values no group equals, ("silent", "equal") with the groups
  // as silent values among the same number of others.
  Fixture() {
    page = std::make_shared<web_analysis::WebDataExtractor>("http://bench.example/", html, "",
                                                            nullptr, nullptr);
    page->SetValue(WebDataItem::ContentType,
                   web_analysis::utils::MakeItemValue(web_analysis::ContentType::HTML));
    page->SetValue(WebDataItem::HtmlText, web_analysis::utils::MakeItemValue(std::string(html)));
    auto miss =
        phishing::EmplaceDataProvider<phishing::data_providers::Strings>(*map, {"miss", "equal"});
    auto silent =
        phishing::EmplaceDataProvider<phishing::data_providers::Strings>(*map, {"silent", "equal"});
    for (size_t i = 0; i < kValues; ++i) miss->Add({"val" + std::to_string(i), false, {}});
    for (size_t i = 0; i < kValues - kMatches; ++i) {
      silent->Add({"val" + std::to_string(i), false, {}});
    }
    for (size_t i = 0; i < kMatches; ++i) silent->Add({Token(i), true, {}});
    std::vector<std::string_view> views;
    regex.SearchAll(html, resources->GetRegexContext(), views);
    groups.assign(views.begin(), views.end());
  }
};

const Fixture& GetFixture() {
  static const Fixture fixture;
  return fixture;
}

void CountPerLookup(benchmark::State& state, size_t before) {
  const double lookups = static_cast<double>(state.iterations() * kMatches);
  state.counters["allocs/lookup"] =
      benchmark::Counter(static_cast<double>(g_allocations.load() - before) / lookups);
}

const char* ProviderName(benchmark::State& state) { return state.range(0) ? "silent" : "miss"; }

void BM_Feature(benchmark::State& state) {
  const Fixture& f = GetFixture();
  logical_ast::FeatureCustom feature("f", {"equal"}, ProviderName(state), {"html"}, kPattern,
                                     f.providers, 0, false, nullptr);
  size_t records = 0;
  {
    logical_ast::Computer warm(std::shared_ptr<phishing::ISessionResources>(f.resources));
    feature.Evaluate(&warm, f.page, nullptr);
    records = warm.GetTriggeredFeatures().size();
  }
  const size_t before = g_allocations.load();
  for (auto _ : state) {
    logical_ast::Computer context(std::shared_ptr<phishing::ISessionResources>(f.resources));
    benchmark::DoNotOptimize(feature.Evaluate(&context, f.page, nullptr));
  }
  CountPerLookup(state, before);
  state.counters["records"] = static_cast<double>(records);
}

void BM_SearchAll(benchmark::State& state) {
  const Fixture& f = GetFixture();
  std::vector<std::string_view> groups;
  const size_t before = g_allocations.load();
  for (auto _ : state) {
    groups.clear();
    benchmark::DoNotOptimize(f.regex.SearchAll(f.html, f.resources->GetRegexContext(), groups));
  }
  CountPerLookup(state, before);
  state.counters["groups"] = static_cast<double>(groups.size());
}

void Lookups(const Fixture& f, const phishing::IDataProvider& provider) {
  std::list<phishing::IDataProvider::Item> out;
  for (const std::string& group : f.groups) {
    out.clear();
    benchmark::DoNotOptimize(provider.FindWithResources(group, f.resources.get(), 0, out));
  }
}

void BM_Lookups(benchmark::State& state) {
  const Fixture& f = GetFixture();
  const auto provider = f.providers->GetProvider(ProviderName(state), "equal");
  const size_t before = g_allocations.load();
  for (auto _ : state) Lookups(f, *provider);
  CountPerLookup(state, before);
}

void BM_SearchAllThenLookups(benchmark::State& state) {
  const Fixture& f = GetFixture();
  const auto provider = f.providers->GetProvider(ProviderName(state), "equal");
  std::vector<std::string_view> groups;
  std::list<phishing::IDataProvider::Item> out;
  const size_t before = g_allocations.load();
  for (auto _ : state) {
    groups.clear();
    f.regex.SearchAll(f.html, f.resources->GetRegexContext(), groups);
    for (std::string_view group : groups) {
      out.clear();
      benchmark::DoNotOptimize(provider->FindWithResources(group, f.resources.get(), 0, out));
    }
  }
  CountPerLookup(state, before);
}

BENCHMARK(BM_Feature)->ArgName("silent")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lookups)->ArgName("silent")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchAllThenLookups)
    ->ArgName("silent")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

// Counts every malloc of the process, the regular-expression library's included (glibc).
extern "C" void* __libc_malloc(size_t size);
extern "C" void* malloc(size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}

BENCHMARK_MAIN();
