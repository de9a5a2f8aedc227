/*
 * Runs GroupByDifferences on small in-memory pages and checks which pages end up together. Most
 * tests reduce the groups to page ids through IdsOf, while one looks at the spans of a single
 * group. The settings cap how many varying spans a group may have, and the counters cap how far
 * the structures of two pages may differ. Groups are appended to the caller's list, and a run that
 * throws must leave that list as it was.
 */
#include "tools/template_generator/difference_grouping.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "testing/web_analysis/error_of.h"
#include "tools/template_generator/testing/grouping.h"

namespace web_analysis {
namespace classification {
namespace {

using namespace template_generator_testing;  // NOLINT
using web_testing::ErrorOf;

// Gives the same limit to eight counters, so a case can ask for identical structures with 0 or for
// no limit with the largest value.
strings::Counters AllLimits(uint64_t value) {
  return strings::Counters{value, value, value, value, value, value, value, value};
}

struct GroupingCase {
  std::string name;
  std::vector<std::string> pages;
  Settings settings;
  strings::Counters limits;
  GroupIds groups;
};

TEST(DifferenceGroupingTest, PairsWithinTheLimitsBecomeGroups) {
  const uint64_t most = std::numeric_limits<uint64_t>::max();
  // The first two pages have the same node sequence, so they pair even at limit 0. The third has a
  // paragraph more and joins only when the limits allow for it.
  const std::vector<std::string> family = {"<p>a</p>", "<p>b</p>", "<p>a</p><p>b</p>"};
  Settings oneAttribute = LooseSettings(2);
  oneAttribute.maxAttributePositions = 1;
  Settings twoAttributes = LooseSettings(2);
  twoAttributes.maxAttributePositions = 2;
  // Both href and title differ, which makes two attribute spans: a most of 1 refuses the pair and
  // a most of 2 takes it.
  const std::vector<std::string> twoTitles = {"<a href=\"x1\" title=\"y1\">",
                                              "<a href=\"x2\" title=\"y2\">"};
  const std::vector<GroupingCase> cases = {
      {"no pages", {}, LooseSettings(2), AllLimits(most), {}},
      {"one page", {"<p>a</p>"}, LooseSettings(2), AllLimits(most), {}},
      {"limits 0: identical key sequences only",
       family,
       LooseSettings(2),
       AllLimits(0),
       {{0, {0, 1}}}},
      {"largest limits: every pair", family, LooseSettings(2), AllLimits(most), {{0, {0, 1, 2}}}},
      {"one attribute span over the most", twoTitles, oneAttribute, AllLimits(0), {}},
      {"exactly the most attribute spans", twoTitles, twoAttributes, AllLimits(0), {{0, {0, 1}}}},
  };
  for (const GroupingCase& c : cases) {
    CandidateGroups out;
    GroupByDifferences(c.settings, c.limits, PagesOf(c.pages), out);
    EXPECT_EQ(IdsOf(out), c.groups) << c.name;
  }
}

TEST(DifferenceGroupingTest, SpansComeFromTheNodesThePagesShare) {
  // The second page has an extra paragraph; the shared ones are compared along the changes.
  const std::string reference = "<div>x</div><p>one</p><b>same</b>";
  const std::vector<HtmlPtr> pages =
      PagesOf({reference, "<div>x</div><i>extra</i><p>two</p><b>same</b>"});
  CandidateGroups out;
  GroupByDifferences(LooseSettings(2), AllLimits(3), pages, out);
  ASSERT_EQ(out.size(), 1u);
  // The text starts at offset 15 of the reference page, so the expected span is 15 to 18, with the
  // end exclusive. The equal div and b texts give no span.
  const size_t text = reference.find("one");
  EXPECT_EQ(out.front().html, pages[0]);
  EXPECT_EQ(SpansOf(out.front().textPositions), (Spans{{text, text + 3}}));
  EXPECT_TRUE(out.front().attributePositions.empty());
}

TEST(DifferenceGroupingTest, TwoFamiliesGiveTwoGroups) {
  // The families are interleaved, so a group has to collect pages that are not neighbours.
  const std::vector<std::string> texts = {"<p>a</p>", "<ul><li>1</li></ul>", "<p>b</p>",
                                          "<ul><li>2</li></ul>", "<p>c</p>"};
  CandidateGroups out;
  GroupByDifferences(LooseSettings(2), AllLimits(0), PagesOf(texts), out);
  EXPECT_EQ(IdsOf(out), (GroupIds{{0, {0, 2, 4}}, {1, {1, 3}}}));
}

// Pages of consistent records always pair; a record holding a dead handle makes the grouping
// throw part way.
TEST(DifferenceGroupingTest, AThrowingPageAppendsNothing) {
  CandidateGroups out;
  // An entry from before the call shows both that earlier results survive and that no partial
  // group follows them.
  out.push_back(CandidateGroup{std::make_shared<Html>(9, ""), {}, {}, {}});
  std::vector<HtmlPtr> pages = PagesOf({"<p>a</p>", "<p>b</p>"});
  pages[1]->nodes.push_back(GumboQuery::CNode());  // a handle on no node
  EXPECT_NE(ErrorOf([&] { GroupByDifferences(LooseSettings(2), AllLimits(9), pages, out); }),
            "no error");
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out.front().html->id, 9u);
}

}  // namespace
}  // namespace classification
}  // namespace web_analysis
