// The grouping side of the template generator. SelectDifferences over 50 and 200 Differences of
// one reference page (few to seven spans out of sixteen, one page each), against SelectGreedy
// alone over the same Differences: what the absorb and merge phases add. GroupByDifferences over
// 100 generated pages of two families (about 110 nodes each, a few varying texts and links,
// some with one block more), against DiffAllPairs over the same key sequences: what the grouping
// adds to the pair differences it starts from. Peak heap bytes of one call, results included.
// Each case makes one untimed call first: the first large run pays for growing the heap.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/heap_counter.h"
#include "bench/ratio_report.h"
#include "tools/template_generator/difference_grouping.h"
#include "tools/template_generator/difference_selection.h"
#include "tools/template_generator/pair_diff.h"
#include "web_analysis/classification/node_keys.h"

namespace {

using web_analysis::classification::CandidateGroups;
using web_analysis::classification::Difference;
using web_analysis::classification::Html;
using web_analysis::classification::HtmlPtr;
using web_analysis::classification::Settings;
namespace strings = web_analysis::classification::strings;

Settings GroupingSettings() {
  Settings settings;
  settings.maxAttributeValueLength = 200;
  settings.maxTextLength = 200;
  settings.maxAttributePositions = 6;
  settings.maxTextPositions = 6;
  settings.minHtmlsAtGroup = 3;
  return settings;
}

// Differences as the comparisons of one reference page with `count` others give them: each a
// few of the page's eight varying attribute values and eight varying texts, sorted.
const std::vector<Difference>& Differences(size_t count) {
  static std::vector<Difference> sets[2];
  std::vector<Difference>& differences = sets[count == 200];
  if (differences.empty()) {
    std::mt19937 random(11);
    for (size_t i = 0; i < count; ++i) {
      Difference difference;
      for (uint64_t span = 0; span < 8; ++span) {
        if (random() % 4 == 0)
          difference.attributePositions.push_back({span * 100, span * 100 + 9, true});
        if (random() % 4 == 0)
          difference.textPositions.push_back({span * 100 + 50, span * 100 + 60, false});
      }
      difference.pages.insert(std::make_shared<Html>(i + 1, ""));
      differences.push_back(std::move(difference));
    }
  }
  return differences;
}

void BM_SelectDifferences(benchmark::State& state) {
  const std::vector<Difference>& differences = Differences(static_cast<size_t>(state.range(0)));
  const Settings settings = GroupingSettings();
  size_t peak = 0;
  size_t chosen = 0;
  benchmark::DoNotOptimize(SelectDifferences(differences, settings));
  for (auto _ : state) {
    const size_t before = mardel_bench::ResetHeapPeak();
    const std::vector<Difference> result = SelectDifferences(differences, settings);
    peak = mardel_bench::PeakHeapBytes() - before;
    chosen = result.size();
  }
  state.counters["peak_KB"] = static_cast<double>(peak) / 1e3;
  state.counters["chosen"] = static_cast<double>(chosen);
}
BENCHMARK(BM_SelectDifferences)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_SelectGreedyOnly(benchmark::State& state) {
  const std::vector<Difference>& differences = Differences(static_cast<size_t>(state.range(0)));
  size_t peak = 0;
  benchmark::DoNotOptimize(SelectGreedy(differences));
  for (auto _ : state) {
    const size_t before = mardel_bench::ResetHeapPeak();
    benchmark::DoNotOptimize(SelectGreedy(differences));
    peak = mardel_bench::PeakHeapBytes() - before;
  }
  state.counters["peak_KB"] = static_cast<double>(peak) / 1e3;
}
BENCHMARK(BM_SelectGreedyOnly)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

// One page of a family: a shared frame and blocks of the family's shape; the title and the first
// two blocks vary in their texts and links, and one page in four has one block more.
std::string FamilyPage(int family, std::mt19937& random) {
  std::string html = "<html><head><title>Shop " + std::to_string(random() % 1000) +
                     "</title></head><body><div class=\"frame\">";
  const size_t blocks = 20 + (random() % 4 == 0 ? 1 : 0);
  for (size_t b = 0; b < blocks; ++b) {
    const std::string id = b < 2 ? std::to_string(random() % 100000) : std::to_string(b);
    if (family == 0) {
      html += "<div class=\"item\"><a href=\"/item/" + id + "\">Item " + id + "</a><span>" +
              (b < 2 ? std::to_string(random() % 500) : "12") + " EUR</span></div>";
    } else {
      html += "<ul class=\"news\"><li><b>News</b></li><li><i>" + id + "</i><p>Story " + id +
              "</p></li></ul>";
    }
  }
  return html + "</div></body></html>";
}

const std::vector<HtmlPtr>& TwoFamilies() {
  static std::vector<HtmlPtr> pages;
  if (pages.empty()) {
    std::mt19937 random(5);
    for (uint64_t i = 0; i < 100; ++i) {
      pages.push_back(std::make_shared<Html>(i, FamilyPage(static_cast<int>(i % 2), random)));
    }
  }
  return pages;
}

strings::Counters GroupingLimits() {
  strings::Counters limits;
  limits.addedCount = 1;
  limits.deletedCount = 1;
  limits.changedCount = 1;
  limits.addedMaxLength = 8;
  limits.deletedMaxLength = 8;
  limits.addedLength = 8;
  limits.deletedLength = 8;
  limits.changedLength = 8;
  return limits;
}

void BM_GroupByDifferences(benchmark::State& state) {
  const std::vector<HtmlPtr>& pages = TwoFamilies();
  const Settings settings = GroupingSettings();
  size_t peak = 0;
  size_t groups = 0;
  size_t grouped = 0;
  {
    CandidateGroups warm;
    GroupByDifferences(settings, GroupingLimits(), pages, warm);
  }
  for (auto _ : state) {
    const size_t before = mardel_bench::ResetHeapPeak();
    CandidateGroups out;
    GroupByDifferences(settings, GroupingLimits(), pages, out);
    peak = mardel_bench::PeakHeapBytes() - before;
    groups = out.size();
    grouped = 0;
    for (const auto& group : out) grouped += group.pages.size();
  }
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["groups"] = static_cast<double>(groups);
  state.counters["grouped_pages"] = static_cast<double>(grouped);
  state.counters["nodes_per_page"] = static_cast<double>(pages[0]->nodes.size());
}
BENCHMARK(BM_GroupByDifferences)->Unit(benchmark::kMillisecond);

// The key sequences and their pair differences, as the grouping makes them.
void DiffAllPairsOf(const std::vector<HtmlPtr>& pages) {
  std::vector<strings::Keys> sequences;
  for (const HtmlPtr& page : pages) {
    sequences.push_back(web_analysis::classification::RelativeNodeKeys(page->nodes));
  }
  benchmark::DoNotOptimize(web_analysis::classification::DiffAllPairs(sequences));
}

void BM_DiffAllPairsOnly(benchmark::State& state) {
  const std::vector<HtmlPtr>& pages = TwoFamilies();
  size_t peak = 0;
  DiffAllPairsOf(pages);  // warms the heap as the grouping's own untimed call does
  for (auto _ : state) {
    const size_t before = mardel_bench::ResetHeapPeak();
    DiffAllPairsOf(pages);
    peak = mardel_bench::PeakHeapBytes() - before;
  }
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
}
BENCHMARK(BM_DiffAllPairsOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return mardel_bench::RunWithRatios(argc, argv,
                                     {{"BM_SelectDifferences", "BM_SelectGreedyOnly"},
                                      {"BM_GroupByDifferences", "BM_DiffAllPairsOnly"}});
}
