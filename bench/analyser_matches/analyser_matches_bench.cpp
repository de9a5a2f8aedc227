// The matches analyser over real HTML (the pages under /usr/share/doc, repeated to 10 KB, 1 MB
// and 10 MB) against 10,000 "equal", 10,000 "include" and 1,000 "regex-default" substrings,
// matcher by matcher, and the whole Match. The baseline is computing the page items the
// content matchers read (HtmlText, HtmlHash, HtmlNormalizedHash) on a fresh page.
//   BM_PageItems:  the baseline
//   BM_Matcher/i:  matcher i of the run order alone, on a page whose items are computed already
//   BM_Match:      the whole Match on a fresh page, page items included
#include <benchmark/benchmark.h>
#include <gumbo.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/analyser_matches.h"
#include "engine/analyser_matches_settings.h"
#include "engine/data_providers/data_providers.h"
#include "engine/data_providers/session_resources.h"
#include "engine/match_html_by_hash.h"
#include "engine/match_skip_trusted_domain.h"
#include "engine/match_substrings.h"
#include "engine/match_templates.h"
#include "engine/match_trusted_domain.h"
#include "utils/files.h"
#include "web_analysis/web_data_extractor.h"
#include "web_analysis/web_data_getters.h"

namespace {

using phishing::analysis::AnalyserMatchesSettings;
using web_analysis::WebDataExtractor;
using web_analysis::WebDataItem;
using Digest = std::array<uint8_t, 32>;

constexpr char kUrl[] = "https://www.shop.example/login";

// The inner body of an HTML file that the parser reports no error for; empty otherwise.
std::string CleanBody(const std::string& html) {
  GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
  const bool clean = output != nullptr && output->errors.length == 0;
  if (output != nullptr) gumbo_destroy_output(&kGumboDefaultOptions, output);
  if (!clean) return "";
  const size_t open = html.find("<body");
  const size_t start = open == std::string::npos ? open : html.find('>', open);
  const size_t end = html.rfind("</body>");
  if (start == std::string::npos || end == std::string::npos || end <= start) return "";
  return html.substr(start + 1, end - start - 1);
}

// The bodies of the error-free HTML files of the machine, repeated to about `size` bytes, in
// one document.
std::string MakePage(size_t size) {
  static const std::string bodies = [] {
    std::string text;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(
             "/usr/share/doc", std::filesystem::directory_options::skip_permission_denied)) {
      if (entry.is_regular_file() && entry.path().extension() == ".html") {
        text += CleanBody(utils::ReadFile(entry.path().string()));
      }
    }
    return text.empty() ? std::string("<p>filler text</p>") : text;
  }();
  std::string page = "<!DOCTYPE html>\n<html><head><title>Sign in</title></head><body>\n";
  while (page.size() < size) page += bodies.substr(0, size - page.size());
  return page + "</body></html>\n";
}

std::string Token(std::mt19937& random, size_t length) {
  std::string token;
  for (size_t i = 0; i < length; ++i) token += static_cast<char>('a' + random() % 26);
  return token;
}

std::shared_ptr<AnalyserMatchesSettings> MakeSettings() {
  auto settings = std::make_shared<AnalyserMatchesSettings>();
  std::mt19937 random(7);
  phishing::IDataProvider::Item item;
  item.value = "com";
  item.extraFields[phishing::ExtraFieldID::organizations] = {"PSL"};
  settings->AddItem("trusted_domains", "domainL2", "string", item);
  item.extraFields.clear();
  for (size_t i = 0; i < 10000; ++i) {
    item.value = "<html>" + Token(random, 40);
    settings->AddItem("substrings", "equal", "string", item);
    item.value = Token(random, 4 + i % 12);
    settings->AddItem("substrings", "include", "string", item);
  }
  for (size_t i = 0; i < 1000; ++i) {
    item.value = ".*" + Token(random, 6) + "[0-9]+.*";
    settings->AddItem("substrings", "regex-default", "string", item);
  }
  return settings;
}

struct Fixture {
  std::shared_ptr<AnalyserMatchesSettings> settings = MakeSettings();
  std::shared_ptr<phishing::analysis::AnalyserMatches> analyser =
      std::make_shared<phishing::analysis::AnalyserMatches>(settings, nullptr);
  std::vector<std::unique_ptr<phishing::analysis::IMatcher>> matchers;
  phishing::SessionResources resources;

  Fixture() {
    matchers.push_back(std::make_unique<phishing::analysis::MatchTrustedDomain>(nullptr));
    matchers.push_back(std::make_unique<phishing::analysis::MatchSkipTrustedDomain>(nullptr));
    matchers.push_back(
        std::make_unique<phishing::analysis::MatchTemplates>(settings->GetTemplates(), nullptr));
    matchers.push_back(std::make_unique<phishing::analysis::MatchSubstrings>(nullptr));
    matchers.push_back(std::make_unique<phishing::analysis::MatchHtmlByHash>(nullptr));
    // The inclusion provider builds its automaton on first use.
    MakePageWithItems(MakePage(1024));
  }

  std::shared_ptr<WebDataExtractor> MakePageWithItems(const std::string& body) {
    auto page = std::make_shared<WebDataExtractor>(kUrl, body, "", nullptr, nullptr);
    ComputeItems(*page);
    return page;
  }

  // False when the normalised hash could not be computed (the parser gave up).
  static bool ComputeItems(WebDataExtractor& page) {
    benchmark::DoNotOptimize(
        web_analysis::GetWebDataItemPtr<std::string>(page, WebDataItem::HtmlText));
    benchmark::DoNotOptimize(web_analysis::GetWebDataItemPtr<Digest>(page, WebDataItem::HtmlHash));
    try {
      benchmark::DoNotOptimize(
          web_analysis::GetWebDataItemPtr<Digest>(page, WebDataItem::HtmlNormalizedHash));
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }
};

Fixture& GetFixture() {
  static Fixture fixture;
  return fixture;
}

const std::string& PageOfSize(size_t size) {
  static std::map<size_t, std::string> pages;
  auto& page = pages[size];
  if (page.empty()) page = MakePage(size);
  return page;
}

void BM_PageItems(benchmark::State& state) {
  const std::string& body = PageOfSize(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto page = std::make_shared<WebDataExtractor>(kUrl, body, "", nullptr, nullptr);
    state.ResumeTiming();
    if (!Fixture::ComputeItems(*page)) state.SkipWithError("the page does not parse");
  }
  state.SetBytesProcessed(state.iterations() * body.size());
}

void BM_Matcher(benchmark::State& state) {
  Fixture& fixture = GetFixture();
  const auto& matcher = *fixture.matchers.at(state.range(0));
  const std::string& body = PageOfSize(state.range(1));
  const auto providers = fixture.analyser->GetDataProviders();
  // Matchers only read the page: its items are computed once, here and in the first run.
  const auto page = fixture.MakePageWithItems(body);
  {
    phishing::analysis::MatchResults warm;
    matcher.Match(page, providers, &fixture.resources, warm);
  }
  for (auto _ : state) {
    phishing::analysis::MatchResults results;
    matcher.Match(page, providers, &fixture.resources, results);
    benchmark::DoNotOptimize(results);
  }
  state.SetLabel(matcher.GetFeatures().front());
  state.SetBytesProcessed(state.iterations() * body.size());
}

void BM_Match(benchmark::State& state) {
  Fixture& fixture = GetFixture();
  const std::string& body = PageOfSize(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto page = std::make_shared<WebDataExtractor>(kUrl, body, "", nullptr, nullptr);
    state.ResumeTiming();
    benchmark::DoNotOptimize(fixture.analyser->Match(page, &fixture.resources, nullptr));
  }
  state.SetBytesProcessed(state.iterations() * body.size());
}

constexpr int64_t kSizes[] = {10 << 10, 1 << 20, 10 << 20};

void PageSizes(benchmark::internal::Benchmark* benchmark) {
  for (int64_t size : kSizes) benchmark->Arg(size);
}

void MatcherAndPageSizes(benchmark::internal::Benchmark* benchmark) {
  for (int64_t matcher = 0; matcher < 5; ++matcher) {
    for (int64_t size : kSizes) benchmark->Args({matcher, size});
  }
}

BENCHMARK(BM_PageItems)->Apply(PageSizes)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_Matcher)->Apply(MatcherAndPageSizes)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_Match)->Apply(PageSizes)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
