// Builders for the grouping tests: page records by id, Differences from span pairs and page ids,
// and the ids and spans of results in comparable form. One test thread owns what they make.
#ifndef TOOLS_TEMPLATE_GENERATOR_TESTING_DIFFERENCES_H_
#define TOOLS_TEMPLATE_GENERATOR_TESTING_DIFFERENCES_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tools/template_generator/difference.h"

namespace template_generator_testing {

using Span = std::pair<uint64_t, uint64_t>;
using Spans = std::vector<Span>;
using Ids = std::vector<uint64_t>;

// Page records of empty text, one per id, made on first use and shared afterwards.
class PagePool {
 public:
  web_analysis::classification::HtmlPtr Page(uint64_t id) {
    web_analysis::classification::HtmlPtr& page = m_pages[id];
    if (!page) page = std::make_shared<web_analysis::classification::Html>(id, "");
    return page;
  }

  web_analysis::classification::HtmlSet Pages(const Ids& ids) {
    web_analysis::classification::HtmlSet pages;
    for (uint64_t id : ids) pages.insert(Page(id));
    return pages;
  }

  // Attribute spans are quoted, text spans not.
  web_analysis::classification::Difference Make(const Spans& attributes, const Spans& texts,
                                                const Ids& ids) {
    web_analysis::classification::Difference difference;
    for (const auto& [start, end] : attributes)
      difference.attributePositions.push_back({start, end, true});
    for (const auto& [start, end] : texts) difference.textPositions.push_back({start, end, false});
    difference.pages = Pages(ids);
    return difference;
  }

 private:
  std::map<uint64_t, web_analysis::classification::HtmlPtr> m_pages;
};

inline Spans SpansOf(const std::vector<web_analysis::classification::Position>& positions) {
  Spans spans;
  for (const auto& position : positions) spans.emplace_back(position.start, position.end);
  return spans;
}

inline Ids IdsOf(const web_analysis::classification::HtmlSet& pages) {
  Ids ids;
  for (const auto& page : pages) ids.push_back(page->id);
  return ids;
}

}  // namespace template_generator_testing

#endif  // TOOLS_TEMPLATE_GENERATOR_TESTING_DIFFERENCES_H_
