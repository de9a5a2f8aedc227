/*
 * Tests the rule feature that takes named parts of a page, looks each up in data providers chosen
 * by provider and check name, and records the items found. The fixture owns a provider map, a
 * tracer and a context: a test fills the map, builds a feature with Feature, evaluates it on a
 * page and compares the records as short texts. CountingProvider shows how many lookups took place
 * and can make one fail. The tests cover silent items, stopping at the first match, search by
 * captured groups, results shared through an identifier, and errors at build or evaluation time.
 */
#include "engine/logical_ast/feature_custom.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/analysis/feature_info.h"
#include "engine/data_providers/count.h"
#include "engine/data_providers/data_provider_map.h"
#include "engine/data_providers/include.h"
#include "engine/data_providers/regexes.h"
#include "engine/data_providers/session_resources.h"
#include "engine/data_providers/strings.h"
#include "engine/logical_ast/computer.h"
#include "engine/logical_ast/tests/test_pages.h"
#include "testing/web_analysis/error_of.h"
#include "testing/web_analysis/recording_tracer.h"

namespace logical_ast {
namespace {

using phishing::IDataProvider;
using testing::FilledPage;
using testing::kUrl;
using testing::Texts;
using web_analysis::ContentType;
using web_testing::ErrorOf;
using web_testing::TracedLine;

// Counts the lookups of the provider it wraps; can be told to fail.
class CountingProvider : public IDataProvider {
 public:
  explicit CountingProvider(std::shared_ptr<IDataProvider> inner) : m_inner(std::move(inner)) {}
  void Add(const Item& item) override { m_inner->Add(item); }
  void Update(const Item& item) override { m_inner->Update(item); }
  bool Find(std::string_view text, uint32_t firstMatchOnly, std::list<Item>& out) const override {
    // Both ways in end in the same function, so each lookup is counted once whichever is called.
    return FindWithResources(text, nullptr, firstMatchOnly, out);
  }
  bool FindWithResources(std::string_view text, const phishing::ISessionResources* resources,
                         uint32_t firstMatchOnly, std::list<Item>& out) const override {
    // Counted before the failure check, so a lookup that throws is counted too.
    ++lookups;
    if (fails) throw std::invalid_argument("provider failed");
    return m_inner->FindWithResources(text, resources, firstMatchOnly, out);
  }

  // Mutable because the lookup methods are const.
  mutable int lookups = 0;
  bool fails = false;

 private:
  std::shared_ptr<IDataProvider> m_inner;
};

class FeatureCustomTest : public ::testing::Test {
 protected:
  // Stores the values, "!" in front marking a silent one, under (provider, check).
  template <class Provider>
  void Add(const std::string& provider, const std::string& check, const Texts& values) {
    auto stored = phishing::EmplaceDataProvider<Provider>(*map, {provider, check});
    for (const std::string& value : values) {
      IDataProvider::Item item;
      // The mark is cut off before storing: "!second" becomes the silent item "second". An empty
      // value has no first character to test and stays non-silent.
      item.silent = !value.empty() && value[0] == '!';
      item.value = item.silent ? value.substr(1) : value;
      stored->Add(item);
    }
  }

  std::shared_ptr<CountingProvider> AddCounting(const std::string& provider,
                                                const std::string& check) {
    auto counting =
        std::make_shared<CountingProvider>(std::make_shared<phishing::data_providers::Strings>());
    (*map)[{provider, check}] = counting;
    return counting;
  }

  std::unique_ptr<FeatureCustom> Feature(const Texts& checks, const Texts& names,
                                         const std::string& regex = "", uint32_t firstMatchOnly = 0,
                                         bool keys = false, const std::string& provider = "lists") {
    // The feature is always named "f", which is why the expected records start with "f:". Bad
    // arguments throw from here, before any evaluation.
    return std::make_unique<FeatureCustom>("f", checks, provider, names, regex, providers,
                                           firstMatchOnly, keys, tracer);
  }

  // Each record of the context as its name and found values ("!" marks silent ones).
  Texts Records() const { return RecordsOf(context); }
  static Texts RecordsOf(const Computer& in) {
    Texts records;
    for (const auto& info : in.GetTriggeredFeatures()) {
      std::string record = info->GetName() + ":";
      for (const auto& item : info->GetItems()) {
        record += (item.silent ? " !" : " ") + item.value;
      }
      records.push_back(record);
    }
    return records;
  }

  bool Evaluate(const FeatureCustom& feature, ContentType type = ContentType::HTML) {
    return feature.Evaluate(&context, FilledPage(type).Build(), nullptr);
  }
  // For tests that need a second context with an empty record list and cache; Evaluate always uses
  // the fixture's own.
  static bool EvaluateIn(Computer& in, const FeatureCustom& feature) {
    return feature.Evaluate(&in, FilledPage(ContentType::HTML).Build(), nullptr);
  }

  // Declared before providers, whose initializer reads it; members are initialized in the order of
  // declaration. Both share this one map, so providers a test adds later are found by its
  // features.
  std::shared_ptr<phishing::DataProviderMap> map = std::make_shared<phishing::DataProviderMap>();
  std::shared_ptr<phishing::IDataProviders> providers =
      std::make_shared<phishing::DataProvidersImpl>(map);
  std::shared_ptr<web_testing::RecordingTracer> tracer =
      std::make_shared<web_testing::RecordingTracer>();
  Computer context{std::make_shared<phishing::SessionResources>()};
};

TEST_F(FeatureCustomTest, NothingToLookUpOrNowhereToLookFindsNothing) {
  Add<phishing::data_providers::Strings>("lists", "equal", {kUrl, "first title"});
  struct Case {
    const char* what;
    Texts checks;
    Texts names;
    std::string provider;
  };
  // The url and the first title are stored, so a lookup that did take place would find them.
  // "Lists" differs from the stored name only in case and is still unknown.
  const Case cases[] = {
      {"no names", {"equal"}, {}, "lists"},
      {"no part of this page", {"equal"}, {"javascript", "comments"}, "lists"},
      {"unknown provider", {"equal"}, {"url"}, "Lists"},
      {"unknown check", {"include", "domainL2"}, {"url", "header_titles"}, "lists"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(Evaluate(*Feature(c.checks, c.names, "", 0, false, c.provider)));
  }
  EXPECT_TRUE(Records().empty());
}

TEST_F(FeatureCustomTest, SilentAnswersAreRecordedButDoNotCount) {
  Add<phishing::data_providers::Strings>("lists", "equal", {"!second", "!" + std::string(kUrl)});
  // With firstMatchOnly set, a silent answer does not end the search: the url is still looked up
  // after "second" was found, and the result stays false.
  EXPECT_FALSE(Evaluate(*Feature({"equal"}, {"header_titles", "url"}, "", 1)));
  EXPECT_EQ(Records(), (Texts{"f: !second", "f: !http://a.b/"}));
}

TEST_F(FeatureCustomTest, EachLookupThatFindsItemsLeavesOneRecord) {
  Add<phishing::data_providers::Strings>("lists", "equal",
                                         {"!" + std::string(kUrl), "first title"});
  Add<phishing::data_providers::Include>("lists", "include", {"a.b", "title", "sec"});

  // All lookups: item order, then check order.
  EXPECT_TRUE(Evaluate(*Feature({"equal", "include"}, {"url", "header_titles"})));
  // The url gives its silent equal item, then "a.b" from include; "first title" gives itself, then
  // "title"; "second" equals no stored value and gives only "sec".
  EXPECT_EQ(Records(),
            (Texts{"f: !http://a.b/", "f: a.b", "f: first title", "f: title", "f: sec"}));

  // firstMatchOnly stops at the first lookup that counts; the silent record before it stays.
  Computer fresh(nullptr);
  // The silent url record does not stop the search, "a.b" does, so the titles are never looked up.
  EXPECT_TRUE(EvaluateIn(fresh, *Feature({"equal", "include"}, {"url", "header_titles"}, "", 1)));
  EXPECT_EQ(RecordsOf(fresh), (Texts{"f: !http://a.b/", "f: a.b"}));
}

TEST_F(FeatureCustomTest, GroupSearchLooksUpCapturedGroups) {
  Add<phishing::data_providers::Strings>("lists", "equal", {"first", "title", "second", "a.b"});
  struct Case {
    const char* what;
    std::string regex;
    bool result;
    Texts records;
  };
  // In "first title" the pattern captures "first", which is in the list and ends that item's
  // search, so "title" gives no record although it is listed too. A pattern without groups looks
  // nothing up, even where it matches.
  const Case cases[] = {
      // The first group that counts ends the item's search; the next item is still searched.
      {"one group", "(\\w+)", true, {"f: first", "f: second"}},
      {"no group", "\\w+", false, {}},
      {"a group that took no part", "(x)?(\\w+)", true, {"f: first", "f: second"}},
      {"no match", "(\\d+)", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Computer fresh(std::make_shared<phishing::SessionResources>());
    EXPECT_EQ(EvaluateIn(fresh, *Feature({"equal"}, {"header_titles"}, c.regex)), c.result);
    EXPECT_EQ(RecordsOf(fresh), c.records);
  }
}

TEST_F(FeatureCustomTest, GroupsThatOnlyFindSilentItemsKeepTheSearchGoing) {
  Add<phishing::data_providers::Strings>("lists", "equal", {"!first", "title"});
  // "first" is found but silent, so the search goes on to the next match in the same title and
  // finds "title", which counts. "second" is captured as well but is not in the list.
  EXPECT_TRUE(Evaluate(*Feature({"equal"}, {"header_titles"}, "(\\w+)")));
  EXPECT_EQ(Records(), (Texts{"f: !first", "f: title"}));
}

TEST_F(FeatureCustomTest, CountsAndTagCountsAreLookedUpAsNumbers) {
  Add<phishing::data_providers::Count>("sizes", "count", {"5;9", "2"});
  EXPECT_TRUE(Evaluate(*Feature({"count"}, {"url", "header_titles"}, "", 0, false, "sizes")));
  // The one record comes from the two titles, counted as "2"; the url gives no listed number.
  EXPECT_EQ(Records(), Texts{"f: 2"});

  Computer fresh(nullptr);
  auto feature = Feature({"count"}, {"tags(input)", "tags(a)"}, "", 0, false, "sizes");
  // Two input elements give the number 2, which is listed; the single link gives 1, which is not.
  const std::string body = "<html><body><input><input><a href=x>y</a></body></html>";
  EXPECT_TRUE(
      feature->Evaluate(&fresh, web_testing::MakeExtractor(kUrl, body, "text/html"), nullptr));
  EXPECT_EQ(RecordsOf(fresh), Texts{"f: 2"});
}

TEST_F(FeatureCustomTest, AnIdentifierSharesTheFirstResult) {
  auto counting = AddCounting("lists", "equal");
  counting->Add(IDataProvider::Item{kUrl, false, {}});
  auto first = Feature({"equal"}, {"url"});
  first->SetCalculationId("id");
  // Computed by itself this feature would be false, as the page has no comments. A true result can
  // therefore only come from the shared entry.
  auto other = std::make_unique<FeatureCustom>("g", Texts{"equal"}, "lists", Texts{"comments"}, "",
                                               providers, 0, false, tracer);
  other->SetCalculationId("id");

  EXPECT_TRUE(context.EvaluateRule(*first, FilledPage(ContentType::HTML).Build(), nullptr));
  EXPECT_TRUE(context.EvaluateRule(*first, FilledPage(ContentType::HTML).Build(), nullptr));
  // The null page shows that a hit does not read the page.
  EXPECT_TRUE(context.EvaluateRule(*other, nullptr, nullptr));
  EXPECT_EQ(counting->lookups, 1);
  // The first evaluation computes and writes no hit line; the two later ones each write one, under
  // the name of the feature that asked.
  EXPECT_EQ(tracer->Lines(), (std::vector<TracedLine>{{800, "cache hit feature: f result: 1"},
                                                      {800, "cache hit feature: g result: 1"}}));
  // The first "f" is the stored record, the others are clones named after the feature that hit the
  // entry.
  EXPECT_EQ(Records(), (Texts{"f: http://a.b/", "f: http://a.b/", "g: http://a.b/"}));

  // A false result is shared too.
  auto none = Feature({"equal"}, {"comments"});
  none->SetCalculationId("none");
  EXPECT_FALSE(Evaluate(*none));
  // The second call has to hit the cache: the line checked below is written for a hit only, here
  // with result 0.
  EXPECT_FALSE(Evaluate(*none));
  EXPECT_EQ(tracer->Texts().back(), "cache hit feature: f result: 0");
}

TEST_F(FeatureCustomTest, ACacheHitWritesNoLineWhenItsLevelIsOff) {
  auto counting = AddCounting("lists", "equal");
  counting->Add(IDataProvider::Item{kUrl, false, {}});
  // The hit line has level 800, just above this tracer's limit of 799.
  const auto quiet = std::make_shared<web_testing::RecordingTracer>(799);
  FeatureCustom feature("f", Texts{"equal"}, "lists", Texts{"url"}, "", providers, 0, false, quiet);
  feature.SetCalculationId("id");
  EXPECT_TRUE(Evaluate(feature));
  EXPECT_TRUE(Evaluate(feature));
  // One lookup for two evaluations proves that the second was a hit, so the missing line is due to
  // the level and not to a cache miss.
  EXPECT_EQ(counting->lookups, 1);
  EXPECT_TRUE(quiet->Lines().empty());
}

TEST_F(FeatureCustomTest, ItemKeysReachTheRecords) {
  Add<phishing::data_providers::Include>("lists", "include", {"a.b", "http"});
  EXPECT_TRUE(Evaluate(*Feature({"include"}, {"url"}, "", 0, true)));
  ASSERT_EQ(context.GetTriggeredFeatures().size(), 1u);
  const auto& record = *context.GetTriggeredFeatures().front();
  // A copy, because MakeFeatureInfo takes the list over while the record is const.
  std::list<IDataProvider::Item> items = record.GetItems();
  EXPECT_EQ(items.size(), 2u);
  EXPECT_EQ(record.GetKeys(), phishing::MakeFeatureInfo("f", std::move(items), true)->GetKeys());
  EXPECT_EQ(record.GetKeys().size(), 2u);
  // Finding the text at position 0 is a test for a prefix: with item keys on, the key starts with
  // the feature's name and a dot.
  EXPECT_EQ(record.GetKeys()[0].rfind("f.", 0), 0u);
}

TEST_F(FeatureCustomTest, AFailingLookupIsTracedAndLeavesTheContextAlone) {
  Add<phishing::data_providers::Strings>("lists", "equal", {"first title"});
  AddCounting("lists", "broken")->fails = true;
  // The working check comes first and finds "first title" before the broken one throws, so the
  // test can see whether a partial result gets out.
  auto feature = Feature({"equal", "broken"}, {"header_titles"});
  feature->SetCalculationId("id");
  EXPECT_EQ(ErrorOf([&] { Evaluate(*feature); }), "provider failed");
  // It throws again because the failed run stored nothing under "id"; a cached result would have
  // been returned instead.
  EXPECT_THROW(Evaluate(*feature), std::invalid_argument);
  // The item found before the failure must not show up: records reach the context only when the
  // whole evaluation succeeds.
  EXPECT_TRUE(Records().empty());
  bool cached = false;
  EXPECT_FALSE(context.FindCachedResult("id", cached, "f"));
  EXPECT_EQ(tracer->Lines().front(),
            (TracedLine{300, "feature: f, check: broken, parameters: lists}, item: first title"}));

  // The item is cut to 511 bytes in the line.
  const std::string url = "http://" + std::string(600, 'x');
  auto longPage = web_testing::ExtractorBuilder().Url(url).Build();
  // Removes the lines of the failures above, since the whole list is compared below.
  tracer->Clear();
  EXPECT_THROW(Feature({"broken"}, {"url"})->Evaluate(&context, longPage, nullptr),
               std::invalid_argument);
  EXPECT_EQ(tracer->Texts(),
            Texts{"feature: f, check: broken, parameters: lists}, item: " + url.substr(0, 511)});
}

TEST_F(FeatureCustomTest, PageTextsOfAnyBytesGoThroughTheGroupSearch) {
  Add<phishing::data_providers::Strings>("lists", "equal", {"bbb"});
  auto feature = Feature({"equal"}, {"url"}, "(b+)");
  // The url is not valid UTF-8. Its literal is split in two because "b" is a hex digit and would
  // otherwise be read as part of the escape before it.
  auto page = web_testing::ExtractorBuilder()
                  .Url(
                      "\xff\xfe"
                      "bbb\xc3")
                  .Build();
  EXPECT_TRUE(feature->Evaluate(&context, page, nullptr));
  EXPECT_EQ(Records(), Texts{"f: bbb"});

  // A search that hits the match limit fails the evaluation and records nothing.
  Computer fresh(std::make_shared<phishing::SessionResources>());
  // Each "a" can be matched by either alternative and the repeats can be divided in many ways,
  // while the final "!" keeps "$" from matching. The number of paths grows exponentially with the
  // 40 letters, so the search reaches its limit.
  auto runaway = Feature({"equal"}, {"url"}, "((a|a)+)+$");
  auto hard = web_testing::ExtractorBuilder().Url(std::string(40, 'a') + "!").Build();
  EXPECT_EQ(
      ErrorOf([&] { runaway->Evaluate(&fresh, hard, nullptr); }).rfind("Regex match error", 0), 0u);
  EXPECT_TRUE(RecordsOf(fresh).empty());
}

TEST_F(FeatureCustomTest, BadRulesFailWhenTheFeatureIsBuilt) {
  // One valid name does not excuse the other: each name is checked when the feature is built, and
  // case counts.
  EXPECT_EQ(ErrorOf([&] {
              Feature({"equal"}, {"url", "URL"});
            }),
            "Input item name is not supported: URL");
  EXPECT_EQ(ErrorOf([&] { Feature({"count"}, {"sashimi_full_hash"}); }),
            "Input item name is not supported: sashimi_full_hash");
  EXPECT_EQ(ErrorOf([&] { Feature({}, {"url"}); }), "Checks list is empty");
  // Only the start of the message is compared, as the rest depends on the pattern error.
  EXPECT_EQ(ErrorOf([&] { Feature({"equal"}, {"url"}, "(a"); }).rfind("Regex error", 0), 0u);
  // The one error here that appears at evaluation: the feature is built without trouble, and the
  // null context is refused although the page is null too.
  EXPECT_EQ(ErrorOf([&] { Feature({"equal"}, {"url"})->Evaluate(nullptr, nullptr, nullptr); }),
            "Invalid argument: computer is nullptr");
}

}  // namespace
}  // namespace logical_ast
