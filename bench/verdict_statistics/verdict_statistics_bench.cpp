// BuildVerdictJson and BuildDetailJson for a verdict with 50 rules, 1,000 substrings and 10
// alternative-name groups of 10 values, through the module's provider (which hashes every
// substring on each call), with malloc calls per call. Baseline: jsoncpp writing the already
// built Json::Value of the same text.
#include <benchmark/benchmark.h>
#include <json/reader.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratio_report.h"
#include "engine/compiler/json_writer.h"
#include "source/component/heuristic_verdict_info_provider.h"
#include "source/component/ssl/certificate_info.h"
#include "source/component/statistics.h"
#include "tova/object/object_impl.h"
#include "tova/object/object_ptr.h"
#include "web_analysis/content_type.h"
#include "web_analysis/utils/item_value.h"

extern "C" void* __libc_malloc(size_t size);

namespace {

using ostrel::mardel::HeuristicVerdictInfoProvider;
using web_analysis::WebDataItem;
namespace heuristic = uf::services::anti_phishing::heuristic;
namespace statistics = ostrel::mardel::statistics;

std::atomic<size_t> g_mallocs{0};

phishing::CheckResult LargeResult() {
  phishing::CheckResult result;
  result.verdict = phishing::PHISHING;
  for (int i = 0; i < 50; ++i) {
    result.triggeredRules.push_back(
        {"rule_" + std::to_string(i), i % 7 == 0 ? phishing::Color::White : phishing::Color::Black,
         i % 3 == 0 ? phishing::Volume::Silent : phishing::Volume::Loud});
    result.triggeredMatches.insert("feature_" + std::to_string(i));
    result.extraFields[static_cast<phishing::ExtraFieldID>(i % 4)].insert("meta_" +
                                                                          std::to_string(i));
  }
  auto& substrings = result.triggeredItems["matchHasSubstringsNormalized"];
  for (int i = 0; i < 1000; ++i) substrings.insert("substring number " + std::to_string(i));
  return result;
}

std::shared_ptr<web_analysis::WebDataExtractor> LargePage() {
  auto page = std::make_shared<web_analysis::WebDataExtractor>(
      "https://login.example.com/", "<html lang=\"en\"><body><p>sign in</p></body></html>",
      "text/html", nullptr, nullptr);
  std::vector<phishing::ssl::SubjectAltNames> groups;
  for (uint32_t kind = 0; kind < 10; ++kind) {
    phishing::ssl::SubjectAltNames group;
    group.type = static_cast<phishing::ssl::SubjectAltNameType>(kind % 9);
    for (int i = 0; i < 10; ++i) group.values.push_back("name" + std::to_string(i) + ".example");
    groups.push_back(std::move(group));
  }
  std::array<uint8_t, 32> hash{};
  hash.fill(0x5a);
  page->SetValue(WebDataItem::LeafCertificateHash, web_analysis::utils::MakeItemValue(hash));
  page->SetValue(WebDataItem::LeafCertificateIssuerCn,
                 web_analysis::utils::MakeItemValue(std::string("Example CA")));
  page->SetValue(WebDataItem::LeafCertificateSubjectCn,
                 web_analysis::utils::MakeItemValue(std::string("login.example.com")));
  page->SetValue(WebDataItem::LeafCertificateSubjectO,
                 web_analysis::utils::MakeItemValue(std::string("Example")));
  page->SetValue(WebDataItem::LeafCertificateSans,
                 web_analysis::utils::MakeItemValue(std::move(groups)));
  return page;
}

heuristic::IHeuristicVerdictInfoProvider* Provider() {
  static phishing::DatabaseInfo database{8, 1700000000, "0123456789abcdef"};
  static auto* provider =
      tova::MakeObject<HeuristicVerdictInfoProvider>(LargeResult(), database, LargePage(), nullptr)
          ->Primary();
  return provider;
}

Json::Value Parse(const tova::string8_t& text) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  std::string errors;
  if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) std::abort();
  return value;
}

template <typename Build>
void RunBuild(benchmark::State& state, Build build) {
  auto* provider = Provider();
  benchmark::DoNotOptimize(build(provider));  // computes and caches the page's items
  const size_t before = g_mallocs.load();
  for (auto _ : state) benchmark::DoNotOptimize(build(provider));
  state.counters["mallocs/call"] = benchmark::Counter(
      static_cast<double>(g_mallocs.load() - before) / static_cast<double>(state.iterations()));
}

template <typename Build>
void RunWrite(benchmark::State& state, Build build) {
  const Json::Value value = Parse(build(Provider()));
  benchmark::DoNotOptimize(statistics::WriteJson(value, false));
  const size_t before = g_mallocs.load();
  for (auto _ : state) benchmark::DoNotOptimize(statistics::WriteJson(value, false));
  state.counters["mallocs/call"] = benchmark::Counter(
      static_cast<double>(g_mallocs.load() - before) / static_cast<double>(state.iterations()));
}

void BM_BuildVerdictJson(benchmark::State& state) { RunBuild(state, statistics::BuildVerdictJson); }
void BM_BuildDetailJson(benchmark::State& state) { RunBuild(state, statistics::BuildDetailJson); }
void BM_WriteVerdictValue(benchmark::State& state) {
  RunWrite(state, statistics::BuildVerdictJson);
}
void BM_WriteDetailValue(benchmark::State& state) { RunWrite(state, statistics::BuildDetailJson); }

BENCHMARK(BM_WriteVerdictValue)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildVerdictJson)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteDetailValue)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildDetailJson)->Unit(benchmark::kMicrosecond);

}  // namespace

// Counts every malloc of the process (operator new and the framework's strings and vectors
// come here).
extern "C" void* malloc(size_t size) {
  g_mallocs.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}

int main(int argc, char** argv) {
  return mardel_bench::RunWithRatios(argc, argv,
                                     {{"BM_BuildVerdictJson", "BM_WriteVerdictValue"},
                                      {"BM_BuildDetailJson", "BM_WriteDetailValue"}});
}
