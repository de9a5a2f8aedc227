// Tag counting over a page of 100,000 elements against a bare walk whose predicate always
// answers true (the floor), and pattern searches with match resources made per search against
// one set kept for the whole count. The parse series reads the filter text "tags(a)" followed by
// ".attribute_regex()" 10,000 to 80,000 times (180 KB to 1.44 MB).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/logical_ast/tag_filter.h"
#include "gumbo_query/document.h"
#include "utils/regex/regex_context.h"
#include "web_analysis/web_data_extractor.h"
#include "web_analysis/web_data_getters.h"

namespace {

using web_analysis::WebDataItem;

// 25,000 rows of four elements each.
std::shared_ptr<web_analysis::WebDataExtractor> Page() {
  static const std::string body = [] {
    std::string out = "<!DOCTYPE html><html><head><title>rows</title></head><body>";
    for (int i = 0; i < 25000; ++i) {
      out += "<div class=\"row\"><input type=\"text\" name=\"n";
      out += std::to_string(i);
      out += i % 10 == 0 ? "\" onclick=\"go()\">" : "\">";
      out += "<a href=\"/item\"><span>item</span></a></div>\n";
    }
    return out + "</body></html>";
  }();
  auto page = std::make_shared<web_analysis::WebDataExtractor>("http://example.com/", body, "",
                                                               nullptr, nullptr);
  web_analysis::GetWebDataItem<GumboQuery::CDocument>(*page, WebDataItem::Document,
                                                      web_analysis::ContentType::HTML);
  return page;
}

void Count(benchmark::State& state, const char* filterText) {
  auto page = Page();
  const TagFilter filter = ParseTagFilter(filterText);
  int64_t count = 0;
  for (auto _ : state) benchmark::DoNotOptimize(count = page->CountHtmlTags(filter));
  state.counters["count"] = static_cast<double>(count);
}

void BM_CountSelector(benchmark::State& state) { Count(state, "tags(input)"); }
void BM_CountStartTagPattern(benchmark::State& state) { Count(state, "tags_regex(^<input)"); }
void BM_CountSelectorAndAttributePattern(benchmark::State& state) {
  Count(state, "tags(input).attribute_regex(^on)");
}

const GumboQuery::CDocument& DocumentOf(web_analysis::WebDataExtractor& page) {
  return web_analysis::GetWebDataItem<GumboQuery::CDocument>(page, WebDataItem::Document);
}

void BM_FloorWalk(benchmark::State& state) {
  auto page = Page();
  for (auto _ : state) {
    benchmark::DoNotOptimize(DocumentOf(*page).FindByTag([](std::string_view) { return true; }));
  }
}

// The start-tag search with resources made for every search, and with one set for the walk.
void BM_StartTagPatternResourcesPerSearch(benchmark::State& state) {
  auto page = Page();
  const TagFilter filter = ParseTagFilter("tags_regex(^<input)");
  const auto& pattern = GetItemRegex(filter.tag);
  for (auto _ : state) {
    benchmark::DoNotOptimize(DocumentOf(*page).FindByTag(
        [&](std::string_view tag) { return pattern.Search(tag, nullptr); }));
  }
}

void BM_StartTagPatternResourcesPerCount(benchmark::State& state) {
  auto page = Page();
  const TagFilter filter = ParseTagFilter("tags_regex(^<input)");
  const auto& pattern = GetItemRegex(filter.tag);
  for (auto _ : state) {
    utils::regex::pcre2::RegexContext context;
    benchmark::DoNotOptimize(DocumentOf(*page).FindByTag(
        [&](std::string_view tag) { return pattern.Search(tag, &context); }));
  }
}

void BM_ParseAttributeTerms(benchmark::State& state) {
  std::string text = "tags(a)";
  for (int64_t i = 0; i < state.range(0); ++i) text += ".attribute_regex()";
  for (auto _ : state) benchmark::DoNotOptimize(ParseTagFilter(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_ParseAttributeTerms)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Arg(80000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountSelector)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountStartTagPattern)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountSelectorAndAttributePattern)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartTagPatternResourcesPerSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartTagPatternResourcesPerCount)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
