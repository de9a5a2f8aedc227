/*
 * Checks grouping at two levels. The detection tests run DetectTemplates on small HTML texts, from
 * page pairs to finished groups, with expected offsets taken from the reference text. The others
 * hand MergeCandidates prepared records or groups, which fixes the page sets exactly and shows the
 * choice in each pass and the final order. Pages are compared by id, and the first id of an
 * expected group is its reference page.
 */
#include "tools/template_generator/candidate_group.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testing/web_analysis/error_of.h"
#include "testing/web_analysis/recording_tracer.h"
#include "tools/template_generator/template_detection.h"
#include "tools/template_generator/testing/grouping.h"

namespace web_analysis {
namespace classification {
namespace {

using namespace template_generator_testing;  // NOLINT
using web_testing::ErrorOf;

struct DetectionCase {
  std::string name;
  std::vector<std::string> pages;
  Settings settings;
  GroupIds groups;
};

// The texts differ by single bytes, so each limit is met or missed by one step. A text limit of 0
// rules out even "a" against "b". With one span allowed, two differing paragraphs are too many,
// while an equal second paragraph costs no span. The minimum counts the reference page, so a pair
// satisfies 2 but not 3. A single page has no partner and forms no group even with a minimum of 0.
TEST(CandidateGroupTest, DetectionGroupsPagesWhoseDifferencesMayVary) {
  Settings noLongText = LooseSettings(2);
  noLongText.maxTextLength = 0;
  Settings oneSpan = LooseSettings(2);
  oneSpan.maxTextPositions = 1;
  const std::vector<DetectionCase> cases = {
      {"one usable pair, two pages needed",
       {"<p>a</p>", "<p>b</p>"},
       LooseSettings(2),
       {{0, {0, 1}}}},
      {"one usable pair, three pages needed", {"<p>a</p>", "<p>b</p>"}, LooseSettings(3), {}},
      {"no usable pair", {"<p>a</p>", "<p>b</p>"}, noLongText, {}},
      {"too many spans", {"<p>a</p><p>c</p>", "<p>b</p><p>d</p>"}, oneSpan, {}},
      {"exactly the most spans", {"<p>a</p><p>c</p>", "<p>b</p><p>c</p>"}, oneSpan, {{0, {0, 1}}}},
      {"three alike", {"<p>a</p>", "<p>b</p>", "<p>c</p>"}, LooseSettings(3), {{0, {0, 1, 2}}}},
      {"one page", {"<p>a</p>"}, LooseSettings(0), {}},
      {"no pages", {}, LooseSettings(0), {}},
  };
  for (const DetectionCase& c : cases) {
    CandidateGroups out;
    DetectTemplates(c.settings, PagesOf(c.pages), out, nullptr);
    EXPECT_EQ(IdsOf(out), c.groups) << c.name;
  }
}

TEST(CandidateGroupTest, DetectionTracesAndKeepsTheReferenceSpans) {
  const std::string reference = "<p title=\"x\">a</p><p>same</p>";
  const std::vector<HtmlPtr> pages = PagesOf({reference, "<p title=\"y\">b</p><p>same</p>"});
  auto tracer = std::make_shared<web_testing::RecordingTracer>();
  CandidateGroups out;
  DetectTemplates(LooseSettings(2), pages, out, tracer);
  EXPECT_EQ(tracer->Lines(),
            (std::vector<web_testing::TracedLine>{{700, "Templates detection..."}}));
  ASSERT_EQ(out.size(), 1u);
  const CandidateGroup& group = out.front();
  EXPECT_EQ(group.html, pages[0]);
  // The attribute span includes its quotes: it starts at 9 and ends before 12. The text search
  // finds ">" at 12, and the 1 added skips it, giving 13 to 14. The equal second paragraph adds no
  // span.
  const size_t title = reference.find("\"x\"");
  const size_t text = reference.find(">a<") + 1;
  EXPECT_EQ(SpansOf(group.attributePositions), (Spans{{title, title + 3}}));
  EXPECT_EQ(SpansOf(group.textPositions), (Spans{{text, text + 1}}));
}

TEST(CandidateGroupTest, UnpairedNodesEndDetectionWithNothingAppended) {
  CandidateGroups out;
  // A group from before the call, which must survive the error alone and unchanged.
  out.push_back(CandidateGroup{std::make_shared<Html>(9, "<p>old</p>"), {}, {}, {}});
  const std::vector<HtmlPtr> pages = PagesOf({"<p>a</p>", "<p>a</p><p>b</p>"});
  // The second page has one more paragraph with its text, which accounts for the two sizes being 2
  // apart.
  EXPECT_EQ(ErrorOf([&] { DetectTemplates(LooseSettings(2), pages, out, nullptr); }),
            "left.size=5, right.size=7");
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out.front().html->id, 9u);
}

TEST(CandidateGroupTest, EachPassTakesTheRecordsLargestSelection) {
  // The record's selection is {1, 2, 3} then {4}: the two cannot merge within one text span.
  PagePool pool;
  std::vector<PageDifferences> records(1);
  records[0].html = pool.Page(0);
  records[0].differences = {pool.Make({}, {{10, 11}}, {1, 2, 3}), pool.Make({}, {{20, 21}}, {4})};
  Settings settings = LooseSettings(3);
  // A merged Difference would need two text spans, 10 to 11 and 20 to 21, so this limit keeps them
  // apart.
  settings.maxTextPositions = 1;
  CandidateGroups out;
  MergeCandidates(settings, records, out);
  // Three pages and the reference make 4, enough for the minimum of 3. What is left, {4}, makes
  // only 2, so no second group follows.
  EXPECT_EQ(IdsOf(out), (GroupIds{{0, {0, 1, 2, 3}}}));
  EXPECT_EQ(SpansOf(out.front().textPositions), (Spans{{10, 11}}));
}

TEST(CandidateGroupTest, PassesGoOnUntilNoCandidateIsLargeEnough) {
  PagePool pool;
  std::vector<PageDifferences> records(3);
  records[0].html = pool.Page(0);
  records[0].differences = {pool.Make({}, {{1, 2}}, {1, 2}), pool.Make({}, {{3, 4}}, {5})};
  records[1].html = pool.Page(1);
  records[1].differences = {pool.Make({{7, 8}}, {}, {0, 3, 4})};
  records[2].html = pool.Page(6);  // nothing to offer: removed in the first pass
  // One page besides the reference is enough, so the passes run on down to single-page selections.
  Settings settings = LooseSettings(2);
  settings.maxTextPositions = 1;
  CandidateGroups out;
  MergeCandidates(settings, records, out);
  // Pass 1: page 1's {0, 3, 4}; pass 2, page 1 gone: of page 0's equal {2} and {5} the greedy
  // choice takes the later; pass 3: {2}.
  EXPECT_EQ(IdsOf(out), (GroupIds{{1, {0, 1, 3, 4}}, {0, {0, 5}}, {0, {0, 2}}}));
  // Every record ends up with nothing to select, and is removed once a pass finds that.
  EXPECT_TRUE(records.empty());
}

TEST(CandidateGroupTest, FinalOrderIsPagesThenSpansThenHash) {
  PagePool pool;
  // Each group gets a page record of its own, not one from the pool, so that its hash can be set
  // separately. The spans are default values, as only their number matters to the order.
  auto group = [&](uint64_t id, const std::string& hash, const Ids& pages, size_t spans) {
    CandidateGroup made{std::make_shared<Html>(id, ""), {}, {}, pool.Pages(pages)};
    made.html->hash = hash;
    made.textPositions.resize(spans);
    return made;
  };
  CandidateGroups out = {group(1, "b", {1, 2}, 1), group(2, "a", {1, 2}, 1),
                         group(3, "c", {1, 2, 3}, 4), group(4, "a", {1, 2}, 0),
                         group(5, "a", {1, 2}, 1)};
  std::vector<PageDifferences> none;
  MergeCandidates(LooseSettings(2), none, out);
  std::vector<uint64_t> order;
  for (const CandidateGroup& g : out) order.push_back(g.html->id);
  // Group 3 leads by its three pages despite the most spans, and 4 follows with no spans. Groups 2
  // and 5 tie on all three keys and keep their order; 1 comes last because "b" sorts after "a".
  EXPECT_EQ(order, (std::vector<uint64_t>{3, 4, 2, 5, 1}));
}

}  // namespace
}  // namespace classification
}  // namespace web_analysis
