/*
 * Keeps page sets by id and turns one node comparison into a Difference holding a single page;
 * sets of several pages arise later, when Differences are combined through AddPages.
 */
#include "tools/template_generator/difference.h"

#include <iterator>
#include <utility>

namespace web_analysis {
namespace classification {

void AddPages(const HtmlSet& from, HtmlSet& to) { to.insert(from.begin(), from.end()); }

void RemovePages(const HtmlSet& pages, HtmlSet& from) {
  // Walks the smaller set: a large group leaves many small sets to thin out.
  if (pages.size() <= from.size()) {
    for (const HtmlPtr& page : pages) from.erase(page);
    return;
  }
  for (auto page = from.begin(); page != from.end();) {
    // Erasing invalidates the iterator, so the walk goes on from the one erase returns.
    page = pages.count(*page) != 0 ? from.erase(page) : std::next(page);
  }
}

void AppendDifference(const Settings& settings, NodeComparison&& comparison, const HtmlPtr& page,
                      std::vector<Difference>& differences) {
  if (!comparison.usable) return;
  // Both limits are inclusive: with a maximum of 3, three spans pass and four drop the whole
  // comparison, not just the extra span.
  if (comparison.attributePositions.size() > settings.maxAttributePositions) return;
  if (comparison.textPositions.size() > settings.maxTextPositions) return;
  differences.push_back(Difference{std::move(comparison.attributePositions),
                                   std::move(comparison.textPositions), HtmlSet{page}});
}

}  // namespace classification
}  // namespace web_analysis
