// Where the time of one page check goes: the stages of the check of host_page_check_bench,
// timed one by one with the engine linked in (no stage timer sits on the product's page path),
// over the same real-page corpus and database sets, each as a multiple of one bare gumbo parse
// of the same bytes (thread CPU time; sums over the pages of each stage's median of five, the
// bare parse taking turns with the stages).
//
// A first, untimed check of each page (engine session, verdict information provider and
// statistics JSON as the module's GetVerdict and GetHeuristicVerdictInfo make them) tells which
// web data items the check computes. Each timed pass then computes those items family by
// family on a fresh page, in the order the check asks for them, then runs the matchers, the
// whole check (its rules on top of the matchers the same check runs again), the JSON and the
// page's teardown. Beside them: the pattern lookups of the substring matcher alone (the
// "regexes", a part of the matchers), the document's pre-scan alone and a document's destruction
// alone, and the whole check of a fresh page, which the sum of the stages should come close to.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/host_page_check/bench_sets.h"
#include "bench/host_page_check/corpus_pages.h"
#include "bench/host_page_check/linked_engine.h"
#include "engine/analysis/find_in_data_provider.h"
#include "engine/check_mode.h"
#include "engine/data_providers/session_resources.h"
#include "engine/mardel_session_factory.h"
#include "engine/p2p_sender.h"
#include "engine/stop_on_whitelisted_strategy.h"
#include "gumbo_query/document.h"
#include "gumbo_query/nesting_scan.h"
#include "web_analysis/web_data_extractor.h"
#include "web_analysis/web_data_getters.h"

namespace {

using web_analysis::WebDataExtractor;
using web_analysis::WebDataItem;
using PagePtr = std::shared_ptr<WebDataExtractor>;

using Engine = host_bench::LinkedEngine;

PagePtr FreshPage(const std::string& body) {
  return std::make_shared<WebDataExtractor>(host_bench::kPageUrl, body, "text/html", nullptr,
                                            nullptr);
}

// Item families in the order the check asks for them.
struct Family {
  const char* name;
  std::vector<WebDataItem> keys;
};

const std::vector<Family>& Families() {
  using I = WebDataItem;
  static const std::vector<Family> families = {
      {"body text and content type", {I::HtmlText, I::ContentType}},
      {"document: pre-scan, copy, parse", {I::Document}},
      {"node keys", {I::NodeKeysText}},
      {"node list", {I::Nodes}},
      {"normalised hash", {I::HtmlNormalizedHash, I::HtmlNormalizedHashHex}},
      {"body hash", {I::HtmlHash, I::HtmlHashHex}},
      {"titles, inputs, links, images, language, comments",
       {I::HeaderTitles, I::Inputs, I::HeadLinks, I::Favicons, I::ImageSources, I::PageLanguage,
        I::Comments}},
      {"Sashimi texts and digests",
       {I::SashimiFull, I::SashimiLite, I::SashimiFullHash, I::SashimiLiteHash,
        I::SashimiFullHashHex, I::SashimiLiteHashHex}},
  };
  return families;
}

// The pages of one timed pass and what the check stage hands to the JSON stage.
struct Pass {
  std::vector<PagePtr> pages;
  std::vector<phishing::CheckResult> results;
};

// One timed stage: what it runs on the pass's page `i`.
struct Stage {
  std::string name;
  std::function<void(Pass&, size_t i)> run;
};

// The stages of one page's check, from an untimed check that shows which items it computes.
std::vector<Stage> PageStages(const Engine& engine, const std::string& body) {
  PagePtr probe = FreshPage(body);
  {
    const auto session = engine.factory->CreateSession(phishing::p2p::MakeP2PSenderStub());
    host_bench::VerdictJsonSize(engine, session->Check(probe, phishing::StopOnWhitelisted), probe);
  }
  std::vector<Stage> stages;
  for (const Family& family : Families()) {
    std::vector<WebDataItem> computed;
    for (WebDataItem key : family.keys) {
      if (probe->IsComputed(key)) computed.push_back(key);
    }
    if (computed.empty()) continue;
    stages.push_back({family.name, [computed](Pass& pass, size_t i) {
                        for (WebDataItem key : computed) {
                          try {
                            benchmark::DoNotOptimize(pass.pages[i]->GetValue(key));
                          } catch (const std::exception&) {
                            // a refused document: the check meets the same failure
                          }
                        }
                      }});
  }
  auto resources = std::make_shared<phishing::SessionResources>();
  stages.push_back({"matchers: providers and regexes", [&engine, resources](Pass& pass, size_t i) {
                      benchmark::DoNotOptimize(engine.analyser->Match(
                          pass.pages[i], resources.get(),
                          std::make_shared<phishing::analysis::StopOnWhitelistedStrategy>()));
                    }});
  stages.push_back({"check: its matchers again, rules, fold", [&engine](Pass& pass, size_t i) {
                      const auto session =
                          engine.factory->CreateSession(phishing::p2p::MakeP2PSenderStub());
                      pass.results[i] = session->Check(pass.pages[i], phishing::StopOnWhitelisted);
                    }});
  stages.push_back({"statistics JSON", [&engine](Pass& pass, size_t i) {
                      benchmark::DoNotOptimize(
                          host_bench::VerdictJsonSize(engine, pass.results[i], pass.pages[i]));
                    }});
  stages.push_back(
      {"page teardown: document and items", [](Pass& pass, size_t i) { pass.pages[i].reset(); }});
  return stages;
}

// The pattern lookups of the substring matcher alone.
void RegexLookups(const Engine& engine, const phishing::SessionResources& resources,
                  const std::string& text) {
  const auto provider =
      engine.analyser->GetDataProviders()->GetProvider("substrings", "regex-default");
  std::list<phishing::IDataProvider::Item> found;
  benchmark::DoNotOptimize(
      phishing::analysis::FindInDataProvider(text, provider, &resources, found, 0, nullptr));
}

double TimeRuns(int runs, const std::function<void()>& run) {
  const double start = host_bench::ThreadSeconds();
  for (int i = 0; i < runs; ++i) run();
  return host_bench::ThreadSeconds() - start;
}

// Seconds per line of the report, summed over pages; the first line is the bare parse.
struct Totals {
  std::vector<std::string> names;
  std::vector<double> all;
  std::vector<double> small;  // the pages under 10 KB

  void Add(const std::string& name, double seconds, bool isSmall) {
    size_t at = 0;
    while (at < names.size() && names[at] != name) ++at;
    if (at == names.size()) {
      names.push_back(name);
      all.push_back(0);
      small.push_back(0);
    }
    all[at] += seconds;
    if (isSmall) small[at] += seconds;
  }
};

void MeasurePage(const Engine& engine, const std::string& body, Totals& totals) {
  const std::vector<Stage> stages = PageStages(engine, body);
  auto bare = [&] { host_bench::BareParse(body); };
  const int runs = host_bench::RunsPerSample(bare);
  // The line-normalised text that the document parses (the corpus pages are far below its cut).
  const std::string text =
      web_analysis::GetWebDataItem<std::string>(*FreshPage(body), WebDataItem::HtmlText);
  phishing::SessionResources resources;
  // The lines measured apart from the pass, after its stages.
  const char* const kApart[] = {"  of which regexes of the substring matcher",
                                "pre-scan alone (part of the document)",
                                "document destroy alone (part of the teardown)",
                                "whole check of a fresh page (to compare with the sum)"};
  std::vector<std::vector<double>> samples(stages.size() + std::size(kApart));
  std::vector<double> bareTimes;
  for (int s = 0; s < host_bench::kSamples; ++s) {
    bareTimes.push_back(TimeRuns(runs, bare));
    Pass pass;
    for (int i = 0; i < runs; ++i) pass.pages.push_back(FreshPage(body));
    pass.results.resize(pass.pages.size());
    for (size_t k = 0; k < stages.size(); ++k) {
      const double start = host_bench::ThreadSeconds();
      for (size_t i = 0; i < pass.pages.size(); ++i) stages[k].run(pass, i);
      samples[k].push_back(host_bench::ThreadSeconds() - start);
    }
    size_t k = stages.size();
    samples[k++].push_back(TimeRuns(runs, [&] { RegexLookups(engine, resources, text); }));
    samples[k++].push_back(TimeRuns(runs, [&] {
      benchmark::DoNotOptimize(GumboQuery::PlanBlanking(text, GumboQuery::CDocument::kLimits));
    }));
    std::vector<GumboQuery::CDocument> documents(static_cast<size_t>(runs));
    for (GumboQuery::CDocument& document : documents) {
      try {
        document.Parse(text);
      } catch (const std::exception&) {
      }
    }
    samples[k++].push_back(TimeRuns(1, [&] { documents.clear(); }));
    samples[k++].push_back(TimeRuns(runs, [&] {
      PagePtr page = FreshPage(body);
      const auto session = engine.factory->CreateSession(phishing::p2p::MakeP2PSenderStub());
      benchmark::DoNotOptimize(host_bench::VerdictJsonSize(
          engine, session->Check(page, phishing::StopOnWhitelisted), page));
    }));
  }
  const bool small = body.size() < host_bench::kSmallPageBytes;
  totals.Add("bare parse", host_bench::Median(bareTimes), small);
  double sum = 0;
  for (size_t k = 0; k < stages.size(); ++k) {
    const double median = host_bench::Median(samples[k]);
    sum += median;
    // The check runs the matchers once more: its own part is what it adds to them.
    const bool isCheck = stages[k].name.rfind("check:", 0) == 0;
    totals.Add(isCheck ? "rules and fold (the check less its matchers)" : stages[k].name,
               isCheck ? median - host_bench::Median(samples[k - 1]) : median, small);
    if (isCheck) sum -= host_bench::Median(samples[k - 1]);
  }
  for (size_t e = 0; e < std::size(kApart); ++e) {
    totals.Add(kApart[e], host_bench::Median(samples[stages.size() + e]), small);
  }
  totals.Add("sum of the stages", sum, small);
}

// The report's lines in their order, whichever pages have them.
Totals EmptyTotals() {
  Totals totals;
  totals.Add("bare parse", 0, false);
  for (const Family& family : Families()) totals.Add(family.name, 0, false);
  for (const char* name :
       {"matchers: providers and regexes", "  of which regexes of the substring matcher",
        "rules and fold (the check less its matchers)", "statistics JSON",
        "page teardown: document and items", "document destroy alone (part of the teardown)",
        "pre-scan alone (part of the document)", "sum of the stages",
        "whole check of a fresh page (to compare with the sum)"}) {
    totals.Add(name, 0, false);
  }
  return totals;
}

void PrintStages(const char* setName, const database_builder::DatabaseSet& set) {
  const Engine engine = host_bench::LoadLinkedEngine(set);
  Totals totals = EmptyTotals();
  for (const host_bench::CorpusPage& page : host_bench::CorpusPages()) {
    MeasurePage(engine, page.text, totals);
  }
  std::printf(
      "%s: stages of one check over %zu pages, as multiples of one bare parse (sums over the "
      "pages of each stage's median of five; in brackets the pages under 10 KB)\n",
      setName, host_bench::CorpusPages().size());
  for (size_t k = 0; k < totals.names.size(); ++k) {
    std::printf("  %-58s %7.3f  (%7.3f)\n", totals.names[k].c_str(), totals.all[k] / totals.all[0],
                totals.small[0] > 0 ? totals.small[k] / totals.small[0] : 0.0);
  }
  std::fflush(stdout);
}

}  // namespace

// One argument, "a" or "realistic", measures that set alone.
int main(int argc, char** argv) {
  const std::string only = argc > 1 ? argv[1] : "";
  if (only.empty() || only == "a") PrintStages("sample set A", host_bench::SampleSetA());
  if (only.empty() || only == "realistic") {
    PrintStages("realistic 100k", host_bench::RealisticSet());
  }
  return 0;
}
