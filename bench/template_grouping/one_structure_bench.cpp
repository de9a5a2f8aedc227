// The template generator over pages of one structure: N copies of an 11-node page whose title,
// text and link vary, the shape of a kit corpus. Doubling series:
//  - SelectDifferences over the N Differences one reference page gets (three equal spans, one
//    page each), N from 125 to 4,000;
//  - MergeCandidates over the N records of such a corpus (N - 1 Differences each), N from 125 to
//    1,000 in steps that double the N (N - 1) Differences;
//  - GroupByDifferences (the diffs run, limits 0) and DetectTemplates (the tags run) over the
//    N pages, the same steps, doubling the ordered pairs the runs compare.
// Baselines: the plain selection they replace (testing/plain_selection.h: MergeItems asking
// AbsorbDifference of every two items, every pass selecting every record anew) at the sizes it
// finishes. Fixtures are built before the timed loops.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/ratio_report.h"
#include "tools/template_generator/candidate_group.h"
#include "tools/template_generator/difference_grouping.h"
#include "tools/template_generator/difference_selection.h"
#include "tools/template_generator/template_detection.h"
#include "tools/template_generator/testing/plain_selection.h"

namespace {

using web_analysis::classification::CandidateGroups;
using web_analysis::classification::Difference;
using web_analysis::classification::Html;
using web_analysis::classification::HtmlPtr;
using web_analysis::classification::HtmlSet;
using web_analysis::classification::PageDifferences;
using web_analysis::classification::Settings;
namespace strings = web_analysis::classification::strings;

// The program's defaults.
Settings DefaultSettings() {
  Settings settings;
  settings.maxAttributeValueLength = 1024;
  settings.maxTextLength = 1024;
  settings.maxAttributePositions = 32;
  settings.maxTextPositions = 32;
  settings.minHtmlsAtGroup = 2;
  settings.minOrgDomains = 2;
  settings.minNodesAtHtml = 10;
  return settings;
}

std::vector<HtmlPtr> Pages(size_t count) {
  std::vector<HtmlPtr> pages;
  for (size_t i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    pages.push_back(std::make_shared<Html>(
        i, "<html><head><title>Title " + n + "</title></head><body><div><p>Text " + n +
               "</p><a href=\"/x/" + n + "\">link</a><b></b></div></body></html>"));
  }
  return pages;
}

// The Differences of page `reference` towards every other page: the same three spans each.
std::vector<Difference> DifferencesOf(const std::vector<HtmlPtr>& pages, size_t reference) {
  std::vector<Difference> differences;
  for (size_t j = 0; j < pages.size(); ++j) {
    if (j == reference) continue;
    differences.push_back(
        Difference{{{73, 79, true}}, {{19, 26, false}, {53, 59, false}}, HtmlSet{pages[j]}});
  }
  return differences;
}

std::vector<PageDifferences> Records(const std::vector<HtmlPtr>& pages) {
  std::vector<PageDifferences> records;
  for (size_t i = 0; i < pages.size(); ++i) records.push_back({pages[i], DifferencesOf(pages, i)});
  return records;
}

template <typename Select>
void RunSelect(benchmark::State& state, Select select) {
  const std::vector<HtmlPtr> pages = Pages(static_cast<size_t>(state.range(0)) + 1);
  const std::vector<Difference> differences = DifferencesOf(pages, 0);
  const Settings settings = DefaultSettings();
  size_t chosen = 0;
  for (auto _ : state) chosen = select(differences, settings).front().pages.size();
  state.counters["chosen_pages"] = static_cast<double>(chosen);
}

void BM_SelectOneStructure(benchmark::State& state) {
  RunSelect(state, [](const std::vector<Difference>& differences, const Settings& settings) {
    return web_analysis::classification::SelectDifferences(differences, settings);
  });
}
BENCHMARK(BM_SelectOneStructure)
    ->Arg(125)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond);

void BM_SelectOneStructurePlain(benchmark::State& state) {
  RunSelect(state, [](const std::vector<Difference>& differences, const Settings& settings) {
    return web_analysis::classification::SelectGreedy(
        template_generator_testing::PlainMerge(differences, settings));
  });
}
BENCHMARK(BM_SelectOneStructurePlain)->Arg(125)->Arg(250)->Unit(benchmark::kMillisecond);

// Page counts whose N (N - 1) ordered pairs double from step to step.
void PairSteps(benchmark::internal::Benchmark* b) {
  for (int pages : {125, 177, 250, 354, 500, 707, 1000}) b->Arg(pages);
}

template <typename Merge>
void RunCandidates(benchmark::State& state, Merge merge) {
  const std::vector<PageDifferences> records = Records(Pages(static_cast<size_t>(state.range(0))));
  const Settings settings = DefaultSettings();
  size_t grouped = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<PageDifferences> copy = records;
    state.ResumeTiming();
    CandidateGroups out;
    merge(settings, copy, out);
    grouped = out.front().pages.size();
  }
  state.counters["grouped_pages"] = static_cast<double>(grouped);
}

void BM_CandidatesOneStructure(benchmark::State& state) {
  RunCandidates(state, &web_analysis::classification::MergeCandidates);
}
BENCHMARK(BM_CandidatesOneStructure)->Apply(PairSteps)->Unit(benchmark::kMillisecond);

void BM_CandidatesOneStructurePlain(benchmark::State& state) {
  RunCandidates(state, &template_generator_testing::PlainMergeCandidates);
}
BENCHMARK(BM_CandidatesOneStructurePlain)->Arg(125)->Unit(benchmark::kMillisecond)->Iterations(1);

template <typename Run>
void RunGeneration(benchmark::State& state, Run run) {
  const std::vector<HtmlPtr> pages = Pages(static_cast<size_t>(state.range(0)));
  const Settings settings = DefaultSettings();
  size_t grouped = 0;
  for (auto _ : state) {
    CandidateGroups out;
    run(settings, pages, out);
    grouped = out.front().pages.size();
  }
  state.counters["grouped_pages"] = static_cast<double>(grouped);
  state.counters["pairs"] = static_cast<double>(pages.size() * (pages.size() - 1));
}

void BM_DiffsRunOneStructure(benchmark::State& state) {
  RunGeneration(
      state, [](const Settings& settings, const std::vector<HtmlPtr>& pages, CandidateGroups& out) {
        web_analysis::classification::GroupByDifferences(settings, strings::Counters(), pages, out);
      });
}
BENCHMARK(BM_DiffsRunOneStructure)->Apply(PairSteps)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TagsRunOneStructure(benchmark::State& state) {
  RunGeneration(
      state, [](const Settings& settings, const std::vector<HtmlPtr>& pages, CandidateGroups& out) {
        web_analysis::classification::DetectTemplates(settings, pages, out, nullptr);
      });
}
BENCHMARK(BM_TagsRunOneStructure)->Apply(PairSteps)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  return mardel_bench::RunWithRatios(
      argc, argv,
      {{"BM_SelectOneStructure", "BM_SelectOneStructurePlain"},
       {"BM_CandidatesOneStructure", "BM_CandidatesOneStructurePlain"}});
}
