// CandidateGroup: a reference page, the spans of its text that vary across the group and the
// group's pages; each later becomes one template. MergeCandidates chooses the groups from the
// Differences found per reference page. Offline, on the caller's thread.
#ifndef TOOLS_TEMPLATE_GENERATOR_CANDIDATE_GROUP_H_
#define TOOLS_TEMPLATE_GENERATOR_CANDIDATE_GROUP_H_

#include <list>
#include <vector>

#include "tools/template_generator/difference.h"
#include "tools/template_generator/html.h"
#include "tools/template_generator/position.h"
#include "tools/template_generator/settings.h"

namespace web_analysis {
namespace classification {

struct CandidateGroup {
  // The reference page.
  HtmlPtr html;
  // The reference page's varying attribute values and texts.
  std::vector<Position> attributePositions;
  std::vector<Position> textPositions;
  // The pages of the group, the reference page included.
  HtmlSet pages;
};

using CandidateGroups = std::list<CandidateGroup>;

// Pass by pass, chooses each record's Differences (SelectDifferences), appends a group for the
// best candidate (most pages, the earliest record on ties) while it holds at least
// `minHtmlsAtGroup` pages with its reference page, and removes the group's pages from every
// record. Records with nothing left to choose are removed from `records`. Then sorts the whole
// of `out`, stably: more pages first, then fewer spans, then the reference page's hash. Each
// record's Differences are merged once; later passes take the grouped pages from the merged
// Differences, which gives what merging anew would.
void MergeCandidates(const Settings& settings, std::vector<PageDifferences>& records,
                     CandidateGroups& out);

}  // namespace classification
}  // namespace web_analysis

#endif  // TOOLS_TEMPLATE_GENERATOR_CANDIDATE_GROUP_H_
