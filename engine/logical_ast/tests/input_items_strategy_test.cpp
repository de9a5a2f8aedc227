/*
 * Covers how a list of check names and a list of item names choose a strategy, and what that
 * strategy takes from a page. Bad combinations throw while the strategy is being made, so those
 * cases need no page. A strategy that was made can be applied to several pages through
 * MakeInputItems, and its items are compared as plain texts.
 */
#include "engine/logical_ast/input_items_strategy.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/logical_ast/tests/test_pages.h"
#include "testing/web_analysis/error_of.h"

namespace logical_ast {
namespace {

using testing::FilledPage;
using testing::kUrl;
using testing::Texts;
using testing::TextsOf;
using web_analysis::ContentType;
using web_testing::ErrorOf;

TEST(InputItemsStrategyTest, BadCombinationsFailWhenBuilt) {
  struct Case {
    Texts checks;
    Texts names;
    std::string error;
  };
  // Some rows hold two faults and so fix which one is reported. With {"count"} and {"URL",
  // "tags(input)"} the mixing error wins over the unsupported name URL, and with "equal" a tag
  // filter beside "url" is blamed on the check, not on the mixing.
  const Case cases[] = {
      {{}, {"url"}, "Checks list is empty"},
      {{"count", "equal"}, {"url"}, "Mixing check 'count' with other checks is not allowed"},
      {{"equal", "count"}, {"url"}, "Mixing check 'count' with other checks is not allowed"},
      {{"count", "count"}, {"url"}, "Mixing check 'count' with other checks is not allowed"},
      {{"equal"}, {"tags(input)"}, "tagFilters can be used only with check 'count'"},
      {{"equal", "include"},
       {"url", "tags(a).attribute(id)"},
       "tagFilters can be used only with check 'count'"},
      {{"count"}, {"tags(input)", "url"}, "Mixing tagFilters with other entities is not allowed"},
      {{"count"}, {"URL", "tags(input)"}, "Mixing tagFilters with other entities is not allowed"},
      {{"equal"}, {"url", "URL"}, "Input item name is not supported: URL"},
      {{"count"},
       {"url", "sashimi_full_hash"},
       "Input item name is not supported: sashimi_full_hash"},
      // Texts that are no tag filter stay names.
      {{"count"}, {"tags()"}, "Input item name is not supported: tags()"},
      {{"count"},
       {"tags(div)x.attribute(id)"},
       "Input item name is not supported: tags(div)x.attribute(id)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(ErrorOf([&] { MakeInputItemsStrategy(c.checks, c.names); }), c.error);
  }
  // A pattern term that does not compile is the wrapper's error.
  EXPECT_EQ(ErrorOf([] {
              // Searching backwards from position 0 can match only at the front, so just the
              // prefix is fixed and the rest of the message may vary.
              MakeInputItemsStrategy({"count"}, {"tags_regex(a\\d(b))"});
            }).rfind("Regex error", 0),
            0u);
}

TEST(InputItemsStrategyTest, TheChecksChooseValuesOrCounts) {
  auto page = FilledPage(ContentType::HTML).Build();
  const Texts names = {"url", "header_titles"};
  EXPECT_EQ(TextsOf(MakeInputItemsStrategy({"equal", "include"}, names)->MakeInputItems(page)),
            (Texts{kUrl, "first title", "second"}));
  // The same names now give sizes: the URL has 11 characters, and the two titles collapse into the
  // single item "2".
  EXPECT_EQ(TextsOf(MakeInputItemsStrategy({"count"}, names)->MakeInputItems(page)),
            (Texts{"11", "2"}));
  // Only the exact text "count" counts.
  EXPECT_EQ(TextsOf(MakeInputItemsStrategy({"Count"}, {"url"})->MakeInputItems(page)), Texts{kUrl});
  // An empty name list is accepted and yields no items, unlike an empty check list, which is an
  // error.
  EXPECT_TRUE(MakeInputItemsStrategy({"equal"}, {})->MakeInputItems(page).empty());
}

TEST(InputItemsStrategyTest, TagFiltersCountElementsOfHtmlPages) {
  // Each filter yields one count, in the order given. The body has two inputs, one of them a
  // password field, no table and one link, hence 2, 1, 0, 1. A filter without matches still gives
  // "0".
  auto strategy = MakeInputItemsStrategy(
      {"count"}, {"tags(input)", "tags(input).attribute(type)avalue(password)", "tags(table)",
                  "tags_regex(^<a[ ])"});
  const std::string body =
      "<html><body><form><input type=password><input type=text name=q></form>"
      "<a href=x>link</a></body></html>";
  EXPECT_EQ(TextsOf(strategy->MakeInputItems(web_testing::MakeExtractor(kUrl, body, "text/html"))),
            (Texts{"2", "1", "0", "1"}));
  // A page that is not HTML gives no items at all, not a row of zeros, even when its script text
  // contains a tag.
  EXPECT_TRUE(strategy
                  ->MakeInputItems(web_testing::MakeExtractor(kUrl, "var a = '<input>';",
                                                              "application/javascript"))
                  .empty());
  EXPECT_TRUE(strategy->MakeInputItems(FilledPage(ContentType::Unknown).Build()).empty());
}

}  // namespace
}  // namespace logical_ast
