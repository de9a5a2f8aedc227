/*
 * Tests the regex provider by adding patterns, looking texts up and comparing the items that come
 * back. A lookup returns a bool and fills a list, and the local helper checks that the two agree
 * before reducing the items to their pattern strings. The cases cover anchoring, answer order,
 * replacement of stored items, and the split between errors that count as no match and exceptions
 * that reach the caller. Where errors matter, a recording tracer is handed to the provider and its
 * lines are read after the lookup.
 */
#include "engine/data_providers/regexes.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/data_providers/session_resources.h"
#include "engine/data_providers/tests/provider_items.h"
#include "testing/web_analysis/recording_tracer.h"
#include "utils/regex/regex_context.h"

namespace phishing {
namespace data_providers {
namespace {

using namespace phishing::testing;  // NOLINT
using Id = ExtraFieldID;

std::vector<std::string> Values(const std::list<Item>& items) {
  std::vector<std::string> values;
  for (const Item& item : items) values.push_back(item.value);
  return values;
}

// The list starts empty on each call, so a true result must mean at least one item and false none.
// The values keep the order in which the provider gave them.
std::vector<std::string> Find(const Regexes& regexes, const std::string& text,
                              uint32_t firstMatchOnly = 0,
                              const ISessionResources* resources = nullptr) {
  std::list<Item> out;
  const bool result = regexes.FindWithResources(text, resources, firstMatchOnly, out);
  EXPECT_EQ(result, !out.empty());
  return Values(out);
}

TEST(RegexesTest, PatternsMatchAsRulePatterns) {
  Regexes regexes;
  regexes.Add(MakeItem("(?i).*login.*"));
  regexes.Add(MakeItem("abc"));
  const SessionResources resources;
  struct Case {
    const char* text;
    std::vector<std::string> found;
  } cases[] = {
      {"Please LOGIN now", {"(?i).*login.*"}},
      {"abc and more", {"abc"}},
      {"xabc", {}},  // anchored at the start
      {"", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Find(regexes, c.text), c.found) << c.text;
    // The same answers are expected with caller-supplied resources and with the null pointer used
    // one line above.
    EXPECT_EQ(Find(regexes, c.text, 0, &resources), c.found) << c.text;
  }
  // Empty text is searched too: this pattern can match zero characters, while the two patterns
  // above need at least one.
  Regexes any;
  any.Add(MakeItem(".*.*"));
  EXPECT_EQ(Find(any, ""), std::vector<std::string>{".*.*"});
  EXPECT_EQ(Find(any, "anything"), std::vector<std::string>{".*.*"});
}

TEST(RegexesTest, SeveralMatchesFollowTheMapOrder) {
  Regexes regexes;
  std::vector<std::string> patterns = {".*a.*", ".*b.*", ".*c.*", "ab", "zzz"};
  std::unordered_map<std::string, int> order;  // the same hashing and insertion order
  for (const std::string& p : patterns) {
    regexes.Add(MakeItem(p));
    order.emplace(p, 0);
  }
  std::vector<std::string> expected;
  for (const auto& [p, unused] : order) {
    // "zzz" is stored but does not occur in "abc". "ab" does match although the text goes on after
    // it, because only the start is anchored.
    if (p != "zzz") expected.push_back(p);
  }
  EXPECT_EQ(Find(regexes, "abc"), expected);
  EXPECT_EQ(Find(regexes, "abc", 1), std::vector<std::string>{expected.front()});
  EXPECT_EQ(Find(regexes, "abc", 2), expected);  // only 1 stops at the first match
}

TEST(RegexesTest, AddAndUpdateReplaceTheFlagAndTheWholeFieldList) {
  Regexes regexes;
  regexes.Add(MakeItem("p", true, {{Id::organizations, {"A"}}}));
  // The second Add of "p" wins completely: silent goes from true back to false, and the
  // organizations list is gone rather than merged with phishkit.
  regexes.Add(MakeItem("p", false, {{Id::phishkit, {"K"}}}));
  std::list<Item> out;
  ASSERT_TRUE(regexes.Find("p", 0, out));
  EXPECT_FALSE(out.front().silent);
  EXPECT_EQ(FieldsOf(out.front()), (Fields{{Id::phishkit, {"K"}}}));

  regexes.Update(MakeItem("p", true, {}));
  // Emptied so that front() can only be the item from the next lookup.
  out.clear();
  ASSERT_TRUE(regexes.Find("p", 0, out));
  EXPECT_TRUE(out.front().silent);
  EXPECT_TRUE(out.front().extraFields.empty());

  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { regexes.Update(MakeItem("q")); }),
            "Cannot update: item is not exists: q");
  // An unclosed group does not compile, so Add throws. Only the start of the message is compared,
  // since rfind with position 0 can match nowhere else.
  const std::string error = ErrorOf<std::runtime_error>([&] { regexes.Add(MakeItem("(")); });
  EXPECT_EQ(error.rfind("Regex error: ", 0), 0u) << error;
  // The failed Add left no entry behind, and the stored "p" does not match this text.
  EXPECT_EQ(Find(regexes, "("), std::vector<std::string>{});
}

TEST(RegexesTest, AMatchErrorIsTracedAndCountsAsNoMatch) {
  auto tracer = std::make_shared<web_testing::RecordingTracer>();
  Regexes regexes(tracer);
  const std::string heavy = "(\\w+\\s?)*$";  // backtracks past the match limit
  regexes.Add(MakeItem(heavy));
  regexes.Add(MakeItem("a"));
  // The final "!" keeps "$" from matching, so the nested repeats try one way after another of
  // splitting the 30 letters until the match limit ends the search.
  const std::string text = std::string(30, 'a') + "!";
  const SessionResources resources;
  EXPECT_EQ(Find(regexes, text, 0, &resources), std::vector<std::string>{"a"});
  // One failing pattern gives exactly one line, and the lookup still goes on to answer with "a".
  ASSERT_EQ(tracer->Lines().size(), 1u);
  EXPECT_EQ(tracer->Lines()[0].level, 500);
  const std::string line = tracer->Lines()[0].text;
  EXPECT_EQ(line, "Error while matching regex \"" + heavy +
                      "\": Regex match error: -47 match limit exceeded! Skipping...");

  Regexes silent;  // no tracer: nothing is written, the lookup still answers
  silent.Add(MakeItem(heavy));
  EXPECT_EQ(Find(silent, text), std::vector<std::string>{});
}

// Only match errors count as no match: an allocation failure of the search passes through.
TEST(RegexesTest, OtherSearchFailuresPassThrough) {
  // Plays both roles: as the session resources it hands out itself as the regex context, whose
  // getters throw as soon as a search asks for match memory.
  class NoMemory : public ISessionResources, public utils::regex::pcre2::IRegexContext {
   public:
    utils::regex::pcre2::IRegexContext* GetRegexContext() const override {
      // The method is const but must return a non-const pointer. The test's object is itself
      // const, so the getters reached this way must not write to members; they only throw.
      return const_cast<NoMemory*>(this);
    }
    pcre2_match_context_8* GetMatchContext() override { throw std::bad_alloc(); }
    pcre2_match_data_8* GetMatchData() override { throw std::bad_alloc(); }
  };
  auto tracer = std::make_shared<web_testing::RecordingTracer>();
  Regexes regexes(tracer);
  regexes.Add(MakeItem("a"));
  const NoMemory resources;
  std::list<Item> out;
  EXPECT_THROW(regexes.FindWithResources("a", &resources, 0, out), std::bad_alloc);
  // The exception leaves no partial answer in the list, and it is not reported as a match error
  // either.
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(tracer->Lines().empty());
}

TEST(RegexesTest, InvalidUtf8TextsAreSearchedWithoutErrors) {
  auto tracer = std::make_shared<web_testing::RecordingTracer>();
  Regexes regexes(tracer);
  regexes.Add(MakeItem(".*login.*"));
  // None of the bytes 0xff, 0xfe and a lone 0x80 is valid UTF-8 here, yet "login" between them is
  // found and no match error is traced.
  EXPECT_EQ(Find(regexes, "\xff\xfe login \x80"), std::vector<std::string>{".*login.*"});
  EXPECT_TRUE(tracer->Lines().empty());
}

}  // namespace
}  // namespace data_providers
}  // namespace phishing
