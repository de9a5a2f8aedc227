// PageShapes: the adversarial page shapes the document benchmarks time, each beside a flat page
// of the same size. The shapes are the padding an attacker can hide a page's content with: deep
// unclosed and closed nesting of several kinds of element, formatting elements, lists, tables,
// svg and math, one tag of many attributes, stray end tags and NUL bytes in text; and the shapes
// that cost gumbo most per byte once the nesting is flattened at the cap: end tags, list items
// and text below a stack of elements just under the cap, tags of as many attributes as they
// keep, and formatting elements reopened in every paragraph.
#ifndef BENCH_PAGE_SHAPES_H_
#define BENCH_PAGE_SHAPES_H_

#include <cstddef>
#include <string>
#include <vector>

#include "gumbo_query/document.h"

namespace bench {

inline const std::string& FlatRow() {
  static const std::string row = "<div class=r><a href=/x>link</a> some text &amp; more</div>\n";
  return row;
}

inline std::string RepeatText(const std::string& unit, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += unit;
  return out;
}

inline std::string FillTo(std::string page, size_t size, const std::string& unit) {
  while (page.size() < size) page += unit;
  return page;
}

struct PageShape {
  const char* name;
  std::string head;       // once at the start
  std::string unit;       // repeated to the page's size
  std::string tail = "";  // once at the end

  std::string Page(size_t size) const { return FillTo(head, size - tail.size(), unit) + tail; }
};

// The flat page a shape of `size` bytes is compared with.
inline std::string FlatPage(size_t size) {
  return FillTo("<!DOCTYPE html><body>", size, FlatRow());
}

inline const std::vector<PageShape>& PageShapes() {
  using GumboQuery::CDocument;
  // The elements just under the cap: the stack they build makes each later tag's walk longest.
  auto below_the_cap = [](const std::string& tag) {
    return "<body>" + RepeatText(tag, CDocument::kMaxNestingDepth - 20);
  };
  auto many_attributes = [](size_t count) {
    std::string tag = "<p";
    for (size_t i = 0; i < count; ++i) tag += " a" + std::to_string(i) + "=v";
    return tag + ">";
  };
  auto distinct_formatting = [](int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += "<b id=" + std::to_string(i) + ">";
    return out;
  };
  static const std::vector<PageShape> shapes = {
      {"div", "<body>", "<div>"},
      {"div_closed", "<body>", RepeatText("<div>", 300) + RepeatText("</div>", 300) + FlatRow()},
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
      {"rows_below_the_cap", below_the_cap("<div>"), FlatRow()},
      {"end_tags_below_the_cap", below_the_cap("<span>"), "</x>"},
      {"list_items_below_the_cap", below_the_cap("<span>"), "<li>"},
      {"text_below_the_cap", below_the_cap("<b>"), "text "},
      {"tags_of_kept_attributes", "<body>", many_attributes(CDocument::kMaxAttributes)},
      {"reopened_formatting", "<body><p>" + distinct_formatting(100), "<p>x"},
  };
  return shapes;
}

}  // namespace bench

#endif  // BENCH_PAGE_SHAPES_H_
