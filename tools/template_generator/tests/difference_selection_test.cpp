/*
 * Checks how differences are merged, absorbed and finally chosen. MergeItems takes its two
 * predicates as arguments, so the tests run it with those for Difference and for VariationGroup,
 * and also with empty ones. SelectGreedy then picks among candidates by their page counts, and
 * SelectDifferences is checked as a whole for the rules its result must keep. The spans and page
 * ids are made up by a PagePool, which each test creates before the differences that use it.
 */
#include "tools/template_generator/difference_selection.h"

#include <gtest/gtest.h>

#include <boost/bind/bind.hpp>
#include <boost/function.hpp>
#include <set>
#include <string>
#include <vector>

#include "tools/template_generator/merge_items.h"
#include "tools/template_generator/testing/grouping.h"
#include "tools/template_generator/variation_group.h"

namespace web_analysis {
namespace classification {
namespace {

using namespace template_generator_testing;  // NOLINT

// Only the two span limits are set; the other settings keep their defaults.
Settings Limits(uint64_t maxAttributePositions, uint64_t maxTextPositions) {
  Settings settings;
  settings.maxAttributePositions = maxAttributePositions;
  settings.maxTextPositions = maxTextPositions;
  return settings;
}

// MergeItems with the Difference predicates, the merge bound to `settings`.
std::vector<Difference> MergeWith(const Settings& settings, std::vector<Difference> items) {
  using namespace boost::placeholders;  // NOLINT
  // bind stores a copy of the settings, so the merge predicate doesn't depend on the caller's
  // object. The placeholders stand for the two items and the output.
  return MergeItems(std::move(items), &AbsorbDifference,
                    boost::bind(&MergeDifferences, _1, _2, _3, settings));
}

struct MergeCase {
  std::string name;
  Spans firstAttributes, firstTexts;
  Spans secondAttributes, secondTexts;
  Settings settings;
  bool merged;
  Spans attributes, texts;  // of `out` when merged
};

TEST(DifferenceSelectionTest, MergeAddsTheMissingSpansWithinTheLimits) {
  // Limits apply to the union of both lists, not to the sum of their sizes. In the case of shared
  // spans, two and two spans with 5 to 6 in common make three, which just fits the limit of 3.
  // Attribute and text spans are counted apart, and going over either limit refuses the merge.
  const std::vector<MergeCase> cases = {
      {"one attribute span each, limit 1",
       {{10, 15}},
       {},
       {{30, 34}},
       {},
       Limits(1, 0),
       false,
       {},
       {}},
      {"one attribute span each, limit 2",
       {{10, 15}},
       {},
       {{30, 34}},
       {},
       Limits(2, 0),
       true,
       {{10, 15}, {30, 34}},
       {}},
      {"shared spans count once",
       {{1, 2}, {5, 6}},
       {{40, 41}},
       {{5, 6}, {9, 9}},
       {{40, 41}},
       Limits(3, 1),
       true,
       {{1, 2}, {5, 6}, {9, 9}},
       {{40, 41}}},
      {"the rest of the first list once the second is used up",
       {{7, 8}, {20, 21}, {22, 23}},
       {},
       {{9, 9}},
       {},
       Limits(4, 0),
       true,
       {{7, 8}, {9, 9}, {20, 21}, {22, 23}},
       {}},
      {"text spans over their limit", {}, {{1, 2}}, {}, {{3, 4}}, Limits(9, 1), false, {}, {}},
      {"attributes within, texts over",
       {{1, 2}},
       {{1, 2}},
       {{1, 2}},
       {{3, 4}},
       Limits(1, 1),
       false,
       {},
       {}},
  };
  for (const MergeCase& c : cases) {
    PagePool pool;
    // Page 2 is in both inputs, so the merged pages must be 1, 2, 3 with no repeat.
    const Difference first = pool.Make(c.firstAttributes, c.firstTexts, {1, 2});
    const Difference second = pool.Make(c.secondAttributes, c.secondTexts, {2, 3});
    Difference out;
    ASSERT_EQ(MergeDifferences(first, second, out, c.settings), c.merged) << c.name;
    // After a refused merge the output isn't looked at, so these cases promise nothing about what
    // it holds.
    if (!c.merged) continue;
    EXPECT_EQ(SpansOf(out.attributePositions), c.attributes) << c.name;
    EXPECT_EQ(SpansOf(out.textPositions), c.texts) << c.name;
    EXPECT_EQ(IdsOf(out.pages), (Ids{1, 2, 3})) << c.name;
    for (const Position& p : out.attributePositions) EXPECT_TRUE(p.quoted) << c.name;
    // A merge writes to its output and leaves the second input's pages alone, unlike
    // AbsorbDifference, which adds to them.
    EXPECT_EQ(IdsOf(second.pages), (Ids{2, 3})) << c.name;
  }
}

TEST(DifferenceSelectionTest, AbsorbNeedsEverySpanOfTheSecondInTheFirst) {
  struct Case {
    Spans firstAttributes, firstTexts, secondAttributes, secondTexts;
    bool absorbed;
  };
  // Spans must match at both ends: 1 to 3 isn't covered by 1 to 2. An empty second is covered by
  // an empty first.
  const std::vector<Case> cases = {
      {{{1, 2}}, {{5, 6}}, {{1, 2}}, {{5, 6}}, true},
      {{{1, 2}, {3, 4}}, {}, {{3, 4}}, {}, true},
      {{}, {}, {}, {}, true},
      {{{1, 2}}, {}, {{1, 3}}, {}, false},
      {{{3, 4}}, {}, {{1, 2}}, {}, false},
      {{{1, 2}}, {{5, 6}}, {{1, 2}}, {{5, 7}}, false},
      // The walk takes the lists as stored: an unsorted first list hides its later spans.
      {{{3, 4}, {1, 2}}, {}, {{1, 2}}, {}, false},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    PagePool pool;
    const Difference first = pool.Make(c.firstAttributes, c.firstTexts, {1, 4});
    // Not const, because a successful absorb adds the first difference's pages to this one.
    Difference second = pool.Make(c.secondAttributes, c.secondTexts, {2, 4});
    EXPECT_EQ(AbsorbDifference(first, second), c.absorbed) << i;
    // Page 4 is on both sides and must appear once after the absorb. A refused absorb must leave
    // the second with its own pages 2 and 4.
    EXPECT_EQ(IdsOf(second.pages), c.absorbed ? (Ids{1, 2, 4}) : (Ids{2, 4})) << i;
  }
}

TEST(DifferenceSelectionTest, EqualSpanListsMoveTheFirstPagesIntoTheSecond) {
  PagePool pool;
  // With equal spans each item covers the other, so one of them is left, holding the pages of
  // both.
  const std::vector<Difference> result = MergeWith(
      Limits(5, 5), {pool.Make({{1, 2}}, {{7, 8}}, {1}), pool.Make({{1, 2}}, {{7, 8}}, {2})});
  ASSERT_EQ(result.size(), 1u);
  EXPECT_EQ(IdsOf(result[0].pages), (Ids{1, 2}));
}

TEST(DifferenceSelectionTest, MergedSetKeepsTheFirstResultOfEachSpanCount) {
  PagePool pool;
  // Any two of these one-span items fit the limit of 2, so three merges are possible and the rule
  // for equal counts decides which of them survives.
  const std::vector<Difference> result = MergeWith(
      Limits(2, 0),
      {pool.Make({{1, 2}}, {}, {1}), pool.Make({{3, 4}}, {}, {2}), pool.Make({{5, 6}}, {}, {3})});
  // The first two merge; the merges of 1 with 3 and of 2 with 3 have the same counts and are
  // dropped; the third fits with nothing any more and stays.
  ASSERT_EQ(result.size(), 2u);
  // The leftover single comes ahead of the merged item because the result is ordered by rising
  // span count.
  EXPECT_EQ(SpansOf(result[0].attributePositions), (Spans{{5, 6}}));
  EXPECT_EQ(IdsOf(result[0].pages), (Ids{3}));
  EXPECT_EQ(SpansOf(result[1].attributePositions), (Spans{{1, 2}, {3, 4}}));
  EXPECT_EQ(IdsOf(result[1].pages), (Ids{1, 2}));
}

TEST(DifferenceSelectionTest, ItemsOfEqualKeysKeepTheirOrder) {
  PagePool pool;
  std::vector<Difference> items;
  for (uint64_t id = 0; id < 6; ++id) {
    // Builds one copy of the span for even ids and two for odd ids, giving two sort keys with
    // three items each. The sort has to be stable to keep 0, 2, 4 and then 1, 3, 5 in input order.
    items.push_back(pool.Make(Spans(id % 2 ? 2 : 1, {id, id}), {}, {id}));
  }
  // Limit 0: nothing merges, nothing is absorbed (all spans differ).
  const std::vector<Difference> result = MergeWith(Limits(0, 0), items);
  Ids order;
  for (const Difference& d : result) order.push_back(IdsOf(d.pages)[0]);
  EXPECT_EQ(order, (Ids{0, 2, 4, 1, 3, 5}));
}

TEST(DifferenceSelectionTest, VariationGroupsAreOnlySortedByTheirChangeCount) {
  std::vector<VariationGroup> groups;
  for (uint64_t page = 0; page < 5; ++page) {
    VariationGroup group;
    group.page = page;
    group.pages = {page + 10};
    // Odd pages get one change and even pages three, so 1 and 3 must come ahead of 0, 2 and 4.
    group.changes.resize(page % 2 ? 1 : 3);
    groups.push_back(group);
  }
  using namespace boost::placeholders;  // NOLINT
  const std::vector<VariationGroup> result =
      MergeItems(groups, &AbsorbVariationGroup,
                 boost::bind(&MergeVariationGroups, _1, _2, _3, strings::Counters{}));
  Ids order;
  for (const VariationGroup& group : result) {
    order.push_back(group.page);
    // Each group still has just its own page, which shows that nothing was merged or absorbed on
    // the way.
    EXPECT_EQ(group.pages, (std::set<uint64_t>{group.page + 10}));
  }
  EXPECT_EQ(order, (Ids{1, 3, 0, 2, 4}));
}

TEST(DifferenceSelectionTest, EmptyPredicateThrowsOnceCalled) {
  PagePool pool;
  const std::vector<Difference> one = {pool.Make({{1, 2}}, {}, {1})};
  // A single item has no partner, so neither predicate is called and empty ones do no harm.
  EXPECT_EQ(MergeItems(one, AbsorbDifferenceFunction(), MergeDifferencesFunction()).size(), 1u);
  // With two items a predicate is needed, and calling an empty boost::function throws.
  const std::vector<Difference> two = {pool.Make({{1, 2}}, {}, {1}), pool.Make({}, {}, {2})};
  EXPECT_THROW(MergeItems(two, AbsorbDifferenceFunction(), MergeDifferencesFunction()),
               boost::bad_function_call);
}

struct GreedyCase {
  std::string name;
  std::vector<Ids> candidates;
  std::vector<Ids> chosen;
};

TEST(DifferenceSelectionTest, GreedyTakesTheMostPagesAndNeverAPageTwice) {
  // Once a candidate is taken, its pages are removed from the others. In the overlap case 1, 2, 3
  // goes first and 3, 4 shrinks to 4. Candidates left without pages are not chosen, so the last
  // case ends after one pick.
  const std::vector<GreedyCase> cases = {
      {"overlap", {{1, 2, 3}, {3, 4}}, {{1, 2, 3}, {4}}},
      {"no pages", {{}, {}}, {}},
      {"nothing", {}, {}},
      {"later candidate first", {{5}, {3, 4}, {1, 2, 3, 4}}, {{1, 2, 3, 4}, {5}}},
      {"emptied candidates end it", {{1, 2}, {2}, {1}}, {{1, 2}}},
  };
  for (const GreedyCase& c : cases) {
    PagePool pool;
    std::vector<Difference> candidates;
    for (const Ids& ids : c.candidates) candidates.push_back(pool.Make({}, {}, ids));
    std::vector<Ids> chosen;
    for (const Difference& d : SelectGreedy(candidates)) chosen.push_back(IdsOf(d.pages));
    EXPECT_EQ(chosen, c.chosen) << c.name;
  }
}

TEST(DifferenceSelectionTest, GreedyBreaksPageTiesByTheMostSpans) {
  PagePool pool;
  const std::vector<Difference> chosen =
      SelectGreedy({pool.Make({}, {{1, 2}}, {1, 2}), pool.Make({{3, 4}}, {{1, 2}}, {2, 3})});
  ASSERT_EQ(chosen.size(), 2u);
  EXPECT_EQ(IdsOf(chosen[0].pages), (Ids{2, 3}));
  EXPECT_EQ(IdsOf(chosen[1].pages), (Ids{1}));
}

TEST(DifferenceSelectionTest, SelectedDifferencesShareNoPage) {
  PagePool pool;
  // Page 1 is in two of the differences and several spans repeat, so there is something to merge,
  // to absorb and to strip.
  const std::vector<Difference> differences = {
      pool.Make({{1, 2}}, {}, {1}),          pool.Make({{1, 2}}, {}, {2}),
      pool.Make({{3, 4}}, {}, {3}),          pool.Make({{1, 2}, {3, 4}}, {}, {4}),
      pool.Make({{5, 6}}, {{9, 9}}, {5}),    pool.Make({}, {{9, 9}}, {6}),
      pool.Make({{7, 8}}, {{9, 9}}, {1, 7}),
  };
  // Kept for comparison at the end: the selection must not change the list it was given.
  const std::vector<Difference> input = differences;
  const std::vector<Difference> chosen = SelectDifferences(differences, Limits(2, 1));
  ASSERT_FALSE(chosen.empty());
  std::set<uint64_t> seen;
  size_t total = 0;
  for (const Difference& d : chosen) {
    EXPECT_FALSE(d.pages.empty());
    EXPECT_LE(d.attributePositions.size(), 2u);
    EXPECT_LE(d.textPositions.size(), 1u);
    for (uint64_t id : IdsOf(d.pages)) seen.insert(id);
    total += d.pages.size();
  }
  // The set drops repeats and the total counts them, so the two are equal only if no page was
  // chosen twice.
  EXPECT_EQ(seen.size(), total);
  for (size_t i = 0; i < input.size(); ++i) {
    EXPECT_EQ(IdsOf(differences[i].pages), IdsOf(input[i].pages));
    EXPECT_EQ(SpansOf(differences[i].attributePositions), SpansOf(input[i].attributePositions));
  }
}

}  // namespace
}  // namespace classification
}  // namespace web_analysis
