/*
 * Checks how a value is looked up in the providers named by a list of checks, and how the finds
 * are gathered in one match result. The fixture registers two string providers, one that throws a
 * runtime error and one that runs out of memory. Found items are appended to the result, silent
 * ones included, but only a find that is not silent makes it positive. A runtime error of a
 * provider is traced and counts as no match, while an allocation failure goes on to the caller.
 */
#include "engine/match_values_in_provider.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/data_providers/data_provider_map.h"
#include "engine/data_providers/strings.h"
#include "testing/engine/provider_item.h"
#include "testing/web_analysis/recording_tracer.h"

namespace phishing {
namespace analysis {
namespace {

using Item = IDataProvider::Item;
using testing::MakeItem;
using web_testing::RecordingTracer;
using web_testing::TracedLine;

// Fails every lookup, as a provider does when a crafted page hits a match limit.
class FailingProvider : public IDataProvider {
 public:
  void Add(const Item&) override {}
  void Update(const Item&) override {}
  bool Find(std::string_view, uint32_t, std::list<Item>&) const override {
    throw std::runtime_error("match limit reached");
  }
};

// Runs out of memory on every lookup.
class ExhaustedProvider : public IDataProvider {
 public:
  void Add(const Item&) override {}
  void Update(const Item&) override {}
  bool Find(std::string_view, uint32_t, std::list<Item>&) const override { throw std::bad_alloc(); }
};

// Files the providers under pairs of "substrings" and a check name. The tests pass just the check
// name, so the first half has to follow from the match type in the result. "page" is in two
// providers, silent in one of them, so that the order and the silent flag can be told apart.
struct Fixture {
  Fixture()
      : map(std::make_shared<DataProviderMap>()), tracer(std::make_shared<RecordingTracer>()) {
    auto equal = std::make_shared<data_providers::Strings>();
    equal->Add(MakeItem("page"));
    equal->Add(MakeItem("quiet", true));
    (*map)[{"substrings", "equal"}] = equal;
    auto silent = std::make_shared<data_providers::Strings>();
    silent->Add(MakeItem("page", true));
    (*map)[{"substrings", "silent"}] = silent;
    (*map)[{"substrings", "failing"}] = std::make_shared<FailingProvider>();
    (*map)[{"substrings", "exhausted"}] = std::make_shared<ExhaustedProvider>();
    providers = std::make_shared<DataProvidersImpl>(map);
  }

  std::shared_ptr<DataProviderMap> map;
  std::shared_ptr<RecordingTracer> tracer;
  std::shared_ptr<IDataProviders> providers;
};

std::vector<std::string> Values(const MatchResult& result) {
  std::vector<std::string> values;
  // Marks silent items with "(s)", so one comparison covers the values, their order and their
  // flags.
  for (const Item& item : result.items) values.push_back(item.value + (item.silent ? "(s)" : ""));
  return values;
}

TEST(MatchValuesInProviderTest, EveryCheckIsLookedUpAndAnyNonSilentFindCounts) {
  const Fixture fixture;
  struct Case {
    const char* value;
    std::initializer_list<const char*> checks;
    bool expected;
    std::vector<std::string> items;
  };
  // The items come in the order of the checks, and a find does not end the loop: "page" with equal
  // and silent gives both items. A silent find alone is recorded but leaves the answer false, and
  // a check without a provider, "unknown", is passed over without an error.
  const Case cases[] = {
      {"page", {"equal", "silent"}, true, {"page", "page(s)"}},
      {"page", {"silent", "equal"}, true, {"page(s)", "page"}},
      {"page", {"silent", "unknown"}, false, {"page(s)"}},
      {"quiet", {"equal"}, false, {"quiet(s)"}},
      {"other", {"equal", "silent"}, false, {}},
      {"page", {"failing", "equal"}, true, {"page"}},  // a failed lookup does not end the rest
  };
  for (const Case& c : cases) {
    // Needs a new result for each case, since lookups append to the items and never clear them.
    MatchResult result{Match::matchHasSubstringsNormalized, {}, false};
    EXPECT_EQ(MatchValuesInProvider(result, c.value, c.checks, fixture.providers, nullptr,
                                    fixture.tracer),
              c.expected)
        << c.value;
    EXPECT_EQ(result.positive, c.expected) << c.value;
    EXPECT_EQ(Values(result), c.items) << c.value;
  }
  // A result already positive stays so.
  MatchResult positive{Match::matchHasSubstringsNormalized, {}, true};
  // The return value speaks for this call alone, whereas the positive flag gathers over calls:
  // nothing is found here, so the call returns false and the flag stays true.
  EXPECT_FALSE(MatchValuesInProvider(positive, "other", {"equal"}, fixture.providers, nullptr,
                                     fixture.tracer));
  EXPECT_TRUE(positive.positive);
}

TEST(MatchValueInProviderTest, AFailedLookupIsTracedWithItsItemCutAndCountsAsNoMatch) {
  const Fixture fixture;
  MatchResult result{Match::matchHasSubstringsNormalized, {}, false};
  EXPECT_FALSE(MatchValueInProvider(result, "short text", "failing", fixture.providers, nullptr,
                                    fixture.tracer));
  // Longer than the trace shows: the item is cut to its first 508 characters plus "...", while
  // "short text" appears whole. This keeps a large page out of the trace.
  const std::string page(600, 'x');
  EXPECT_FALSE(
      MatchValueInProvider(result, page, "failing", fixture.providers, nullptr, fixture.tracer));
  EXPECT_TRUE(result.items.empty());
  EXPECT_EQ(fixture.tracer->Lines(),
            (std::vector<TracedLine>{
                {500,
                 "[type: matchHasSubstringsNormalized] [item: short text] failed: match limit "
                 "reached"},
                {500, "[type: matchHasSubstringsNormalized] [item: " + std::string(508, 'x') +
                          "...] failed: match limit reached"}}));
  // Without a tracer the failure is still absorbed.
  EXPECT_FALSE(MatchValueInProvider(result, page, "failing", fixture.providers, nullptr, nullptr));
}

// Out of memory is no answer of the provider: it leaves the lookup, untraced.
TEST(MatchValueInProviderTest, AnAllocationFailurePassesThrough) {
  const Fixture fixture;
  MatchResult result{Match::matchHasSubstringsNormalized, {}, false};
  // The order of the checks matters: "equal" would find "page", so were the failure absorbed like
  // a runtime error, the call would return true. The flag staying false shows that the loop ended
  // at the first check.
  EXPECT_THROW(MatchValuesInProvider(result, "page", {"exhausted", "equal"}, fixture.providers,
                                     nullptr, fixture.tracer),
               std::bad_alloc);
  EXPECT_FALSE(result.positive);
  EXPECT_TRUE(fixture.tracer->Lines().empty());
}

}  // namespace
}  // namespace analysis
}  // namespace phishing
