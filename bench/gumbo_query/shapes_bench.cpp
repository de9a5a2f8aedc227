// Document build over adversarial page shapes, each timed against a flat page of the same size
// parsed in the same loop: "ratio" is the shape's time over the flat page's (the aim is at most
// 3), "parsed" is 1 when the document parsed the shape (0: refused). The shapes are the padding
// an attacker can hide a page's content with: deep unclosed and closed nesting of several kinds
// of element, formatting elements, lists, tables, svg and math, one tag of many attributes,
// stray end tags and NUL bytes in text; and the shapes that cost gumbo most per byte once the
// nesting is flattened at the cap: end tags, list items and text below a stack of elements just
// under the cap, tags of as many attributes as they keep, and formatting elements reopened in
// every paragraph.
#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "gumbo_query/document.h"

namespace {

using GumboQuery::CDocument;
using Clock = std::chrono::steady_clock;

const std::string kFlatRow = "<div class=r><a href=/x>link</a> some text &amp; more</div>\n";

std::string Repeat(const std::string& unit, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += unit;
  return out;
}

std::string FillTo(std::string page, size_t size, const std::string& unit) {
  while (page.size() < size) page += unit;
  return page;
}

// The elements just under the cap: the stack they build makes each later tag's walk longest.
std::string BelowTheCap(const std::string& tag) {
  return "<body>" + Repeat(tag, CDocument::kMaxNestingDepth - 20);
}

std::string ManyAttributes(size_t count) {
  std::string tag = "<p";
  for (size_t i = 0; i < count; ++i) tag += " a" + std::to_string(i) + "=v";
  return tag + ">";
}

std::string DistinctFormatting(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += "<b id=" + std::to_string(i) + ">";
  return out;
}

struct Shape {
  const char* name;
  std::string head;       // once at the start
  std::string unit;       // repeated to the page's size
  std::string tail = "";  // once at the end
};

const std::vector<Shape>& Shapes() {
  static const std::vector<Shape> shapes = {
      {"div", "<body>", "<div>"},
      {"div_closed", "<body>", Repeat("<div>", 300) + Repeat("</div>", 300) + kFlatRow},
      {"span", "<body>", "<span>"},
      {"b", "<body>", "<b>"},
      {"a_div", "<body>", "<a href=x><div>"},
      {"list", "<body>", "<ul><li>"},
      {"table", "<body>", "<table><tr><td>"},
      {"svg", "<body>", "<svg><foreignObject>"},
      {"math", "<body>", "<math><mi>"},
      {"one_tag_attributes", "<body><p", " a=v", ">"},
      {"stray_end_tags", "<body>", "</div>"},
      {"nul_text", "<body>", std::string("a\0", 2)},
      {"rows_below_the_cap", BelowTheCap("<div>"), kFlatRow},
      {"end_tags_below_the_cap", BelowTheCap("<span>"), "</x>"},
      {"list_items_below_the_cap", BelowTheCap("<span>"), "<li>"},
      {"text_below_the_cap", BelowTheCap("<b>"), "text "},
      {"tags_of_kept_attributes", "<body>", ManyAttributes(CDocument::kMaxAttributes)},
      {"reopened_formatting", "<body><p>" + DistinctFormatting(100), "<p>x"},
  };
  return shapes;
}

// Returns whether the page parsed.
bool Build(const std::string& page) {
  CDocument document;
  try {
    document.Parse(page);
  } catch (const std::runtime_error&) {
    return false;
  }
  return true;
}

void Compare(benchmark::State& state, const std::string& page) {
  const std::string flat = FillTo("<!DOCTYPE html><body>", page.size(), kFlatRow);
  Build(flat);  // warm both sides alike
  Build(page);
  Clock::duration flat_time{}, page_time{};
  bool parsed = false;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    Build(flat);
    Clock::time_point middle = Clock::now();
    parsed = Build(page);
    Clock::time_point end = Clock::now();
    flat_time += middle - start;
    page_time += end - middle;
    state.SetIterationTime(std::chrono::duration<double>(end - middle).count());
  }
  state.counters["ratio"] = std::chrono::duration<double>(page_time).count() /
                            std::chrono::duration<double>(flat_time).count();
  state.counters["parsed"] = parsed;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

void Register() {
  const size_t sizes[] = {64 << 10, 1 << 20, 4 << 20};
  for (size_t size : sizes) {
    const std::string suffix = "/" + std::to_string(size >> 10) + "KB";
    for (const Shape& shape : Shapes()) {
      std::string page = FillTo(shape.head, size - shape.tail.size(), shape.unit) + shape.tail;
      benchmark::RegisterBenchmark(("BM_Shape/" + std::string(shape.name) + suffix).c_str(),
                                   [page](benchmark::State& state) { Compare(state, page); })
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
}

const bool registered = (Register(), true);

}  // namespace

BENCHMARK_MAIN();
