// The template matcher on real pages (HTML from /usr/share/doc, cut to 100 KB and 1 MB) with
// tables of 0, 1,000 and 10,000 templates, against the page items it needs (node-keys text and
// node list) computed alone. Each table holds one template of the page itself, compared node by
// node; the others have other structures and are never compared. A fresh page each iteration on
// both sides.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <boost/filesystem.hpp>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/match_templates.h"
#include "engine/template.h"
#include "web_analysis/web_data_extractor.h"
#include "web_analysis/web_data_getters.h"

namespace {

using phishing::analysis::MatchResults;
using phishing::analysis::MatchTemplates;
using phishing::analysis::Template;
using phishing::analysis::TemplateTable;
using web_analysis::WebDataExtractor;
using web_analysis::WebDataItem;

// The largest HTML page under /usr/share/doc, cut to `size` bytes.
std::string Body(size_t size) {
  static const std::string largest = [] {
    std::string best;
    uintmax_t bestSize = 0;
    for (boost::filesystem::recursive_directory_iterator it("/usr/share/doc"), end; it != end;
         ++it) {
      if (it->path().extension() != ".html" || !boost::filesystem::is_regular_file(it->path()))
        continue;
      const uintmax_t fileSize = boost::filesystem::file_size(it->path());
      if (fileSize > bestSize) {
        bestSize = fileSize;
        best = it->path().string();
      }
    }
    std::ifstream file(best, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  }();
  return largest.substr(0, size);
}

std::shared_ptr<WebDataExtractor> MakePage(const std::string& body, const char* type = "") {
  return std::make_shared<WebDataExtractor>("https://www.example.com/", body, type, nullptr,
                                            nullptr);
}

// A small page whose structure spells out the decimal digits of `i`: distinct for every i.
std::string OtherStructure(int i) {
  std::string html = "<title>t</title>";
  for (int digit = 0; digit < 5; ++digit, i /= 10) {
    html += "<b>" + std::string(static_cast<size_t>(i % 10), 'x') + "</b>";
    for (int depth = 0; depth < i % 10; ++depth) html += "<i>";
    html += "<br>";
  }
  return html;
}

// `count` templates: one of the page itself, the others of other structures.
std::shared_ptr<TemplateTable> MakeTable(int count, const std::string& body) {
  auto table = std::make_shared<TemplateTable>();
  for (int i = 0; i < count; ++i) {
    std::string name = "t" + std::to_string(i);
    auto added = std::make_shared<Template>(std::move(name), i == 0 ? body : OtherStructure(i));
    (*table)[added->GetKey()].push_back(added);
  }
  return table;
}

struct Fixture {
  std::string body;
  std::shared_ptr<TemplateTable> table;
  std::unique_ptr<MatchTemplates> matcher;
};

const Fixture& GetFixture(size_t size, int count) {
  static std::map<std::pair<size_t, int>, Fixture> fixtures;
  Fixture& fixture = fixtures[{size, count}];
  if (!fixture.matcher) {
    fixture.body = Body(size);
    fixture.table = MakeTable(count, fixture.body);
    fixture.matcher = std::make_unique<MatchTemplates>(fixture.table, nullptr);
  }
  return fixture;
}

void PageItems(benchmark::State& state) {
  const Fixture& fixture = GetFixture(state.range(0), 0);
  size_t nodes = 0;
  for (auto _ : state) {
    auto page = MakePage(fixture.body);
    benchmark::DoNotOptimize(page->GetValue(WebDataItem::NodeKeysText));
    const auto* list =
        web_analysis::GetWebDataItemPtr<std::vector<GumboQuery::CNode>>(*page, WebDataItem::Nodes);
    if (list == nullptr) std::abort();
    nodes = list->size();
  }
  state.counters["nodes"] = static_cast<double>(nodes);
}

void Matching(benchmark::State& state, const char* contentType) {
  const Fixture& fixture = GetFixture(state.range(0), static_cast<int>(state.range(1)));
  size_t positive = 0;
  for (auto _ : state) {
    auto page = MakePage(fixture.body, contentType);
    MatchResults results;
    fixture.matcher->Match(page, nullptr, nullptr, results);
    positive = std::count_if(results.begin(), results.end(),
                             [](const auto& entry) { return entry.second.positive; });
  }
  if (state.range(1) > 0 && positive != (*contentType == '\0' ? 1u : 0u)) std::abort();
  size_t candidates = 0;
  for (const auto& entry : *fixture.table) {
    if (entry.second.front()->GetName() == "t0") candidates = entry.second.size();
  }
  state.counters["templates"] = static_cast<double>(state.range(1));
  state.counters["compared"] = static_cast<double>(*contentType == '\0' ? candidates : 0);
}

void MatchHtmlPage(benchmark::State& state) { Matching(state, ""); }
// A script page: only the per-name entries are made.
void MatchScriptPage(benchmark::State& state) { Matching(state, "text/javascript"); }

}  // namespace

BENCHMARK(PageItems)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(MatchHtmlPage)
    ->ArgsProduct({{100 << 10, 1 << 20}, {0, 1000, 10000}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(MatchScriptPage)
    ->ArgsProduct({{100 << 10}, {1000, 10000}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
