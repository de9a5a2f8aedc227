// Difference: the spans of one reference page that vary towards a set of other pages, and
// PageDifferences, the Differences found for one reference page. Plain records of the grouping
// stages; they belong to the caller's thread.
#ifndef TOOLS_TEMPLATE_GENERATOR_DIFFERENCE_H_
#define TOOLS_TEMPLATE_GENERATOR_DIFFERENCE_H_

#include <set>
#include <vector>

#include "tools/template_generator/html.h"
#include "tools/template_generator/node_comparison.h"
#include "tools/template_generator/position.h"
#include "tools/template_generator/settings.h"

namespace web_analysis {
namespace classification {

// Orders page records by `id`; records of one id count as one.
struct HtmlIdLess {
  bool operator()(const HtmlPtr& left, const HtmlPtr& right) const { return left->id < right->id; }
};

// Pages by id, at most one record per id. The records must not be null.
using HtmlSet = std::set<HtmlPtr, HtmlIdLess>;

struct Difference {
  // Spans of attribute values in the reference page's text (quoted).
  std::vector<Position> attributePositions;
  // Spans of texts in the reference page's text.
  std::vector<Position> textPositions;
  // The pages that share this variation.
  HtmlSet pages;
};

struct PageDifferences {
  // The reference page; empty while no group of this page has been seen.
  HtmlPtr html;
  // In the order they were found.
  std::vector<Difference> differences;
};

// Orders Differences by their number of attribute spans, then of text spans.
struct DifferenceLess {
  bool operator()(const Difference& left, const Difference& right) const {
    if (left.attributePositions.size() != right.attributePositions.size()) {
      return left.attributePositions.size() < right.attributePositions.size();
    }
    return left.textPositions.size() < right.textPositions.size();
  }
};

// Adds every page of `from` to `to`, by id; a page whose id is there already is not added.
void AddPages(const HtmlSet& from, HtmlSet& to);
// Removes every page of `pages` from `from`, by id.
void RemovePages(const HtmlSet& pages, HtmlSet& from);

// Appends the Difference {the comparison's spans, {page}} when the comparison is usable and its
// spans are within `maxAttributePositions` and `maxTextPositions`; otherwise nothing.
void AppendDifference(const Settings& settings, NodeComparison&& comparison, const HtmlPtr& page,
                      std::vector<Difference>& differences);

}  // namespace classification
}  // namespace web_analysis

#endif  // TOOLS_TEMPLATE_GENERATOR_DIFFERENCE_H_
