// Builders for the grouping tests: page records by id or from texts, Differences from span pairs
// and page ids, loose settings, and the ids and spans of results in comparable form. One test
// thread owns what they make.
#ifndef TOOLS_TEMPLATE_GENERATOR_TESTING_GROUPING_H_
#define TOOLS_TEMPLATE_GENERATOR_TESTING_GROUPING_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tools/template_generator/candidate_group.h"
#include "tools/template_generator/difference.h"
#include "tools/template_generator/settings.h"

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

// Reference page id and page ids of each group, in list order.
using GroupIds = std::vector<std::pair<uint64_t, Ids>>;

inline GroupIds IdsOf(const web_analysis::classification::CandidateGroups& groups) {
  GroupIds shown;
  for (const auto& group : groups) shown.emplace_back(group.html->id, IdsOf(group.pages));
  return shown;
}

// One page record per text, ids from 0.
inline std::vector<web_analysis::classification::HtmlPtr> PagesOf(
    const std::vector<std::string>& texts) {
  std::vector<web_analysis::classification::HtmlPtr> pages;
  for (const std::string& text : texts) {
    pages.push_back(std::make_shared<web_analysis::classification::Html>(pages.size(), text));
  }
  return pages;
}

// Room for every difference of small pages: values and texts of up to 100 bytes, five spans of
// each kind.
inline web_analysis::classification::Settings LooseSettings(uint64_t minHtmlsAtGroup) {
  web_analysis::classification::Settings settings;
  settings.maxAttributeValueLength = 100;
  settings.maxTextLength = 100;
  settings.maxAttributePositions = 5;
  settings.maxTextPositions = 5;
  settings.minHtmlsAtGroup = minHtmlsAtGroup;
  return settings;
}

}  // namespace template_generator_testing

#endif  // TOOLS_TEMPLATE_GENERATOR_TESTING_GROUPING_H_
