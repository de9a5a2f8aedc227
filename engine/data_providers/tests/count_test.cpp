/*
 * Checks a provider whose stored values are single numbers or ranges such as 3;10 and whose
 * lookups take a number as text. ParseInt and ParseRange are tried on their own first, because
 * their errors come out of Count unchanged. The Count tests then fill a provider with Add, change
 * it with Update and query it through FindOne. They pin that the entry added first answers when
 * ranges overlap, and that a call that throws leaves the stored entries alone.
 */
#include "engine/data_providers/count.h"

#include <gtest/gtest.h>

#include <list>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/data_providers/tests/provider_items.h"

namespace phishing {
namespace data_providers {
namespace {

using namespace phishing::testing;  // NOLINT
using Id = ExtraFieldID;

// The value text of the item a number finds, "" for none.
std::string Found(const Count& count, const std::string& number) {
  const Answer answer = FindOne(count, number);
  return answer.found ? answer.item.value : "";
}

TEST(ParseIntTest, Numbers) {
  const struct {
    const char* text;
    int32_t value;
  } accepted[] = {
      {"0", 0},
      {"+7", 7},
      {"007", 7},
      {"-0", 0},
      {"+0", 0},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"-15", -15},
      {"0000000000000000000000000042", 42},
      {"-000002147483648", -2147483647 - 1},
  };
  // The value is limited, not the length of the text: zeros in front are dropped, so a long row of
  // them before 42 still gives 42. The lowest value is spelled -2147483647 - 1 because 2147483648
  // by itself does not fit in a 32-bit int.
  for (const auto& c : accepted) EXPECT_EQ(ParseInt(c.text), c.value) << c.text;

  // The whole text must be the number, and one step past either end of the 32-bit range throws
  // instead of wrapping. The explicit length keeps the NUL in the last text, which a plain literal
  // would lose.
  for (const std::string& text : std::vector<std::string>{
           "", "+", "-", " 3", "3 ", "1.5", "2147483648", "-2147483649", "99999999999", "+-1",
           "--1", "1-", "0x10", "abc", "3;", "3;4", "inf", "\xd9\xa3", std::string("1\0", 2)}) {
    EXPECT_EQ(ErrorOf<std::runtime_error>([&] { ParseInt(text); }), "parse_int error") << text;
  }
}

TEST(ParseRangeTest, Ranges) {
  const struct {
    const char* text;
    int32_t min;
    int32_t max;
  } accepted[] = {
      {"3;10", 3, 10},
      {"3;3", 3, 3},
      {"-10;-2", -10, -2},
      {"3;inf", 3, 2147483647},
      {"-2147483648;inf", -2147483647 - 1, 2147483647},
      {"+1;007", 1, 7},
  };
  // The word inf is accepted as the upper bound only and becomes the largest int32_t.
  for (const auto& c : accepted) {
    EXPECT_EQ(ParseRange(c.text), std::make_pair(c.min, c.max)) << c.text;
  }
  for (const char* text : {"3;INF", "3;in", "3;infinity", "3;", ";5", "3;4;5", " 3;4", "3 ;4",
                           "3; 4", "inf;3", ";", "7"}) {
    EXPECT_EQ(ErrorOf<std::runtime_error>([&] { ParseRange(text); }), "parse_int error") << text;
  }
  // Both bounds parse here, so the error is about their order and quotes the text. A long text is
  // cut: of the 600 characters below, 508 are kept and three dots follow.
  EXPECT_EQ(ErrorOf<std::runtime_error>([] { ParseRange("10;3"); }), "10;3 is invalid range");
  const std::string longRange = std::string(596, '0') + "10;3";
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { ParseRange(longRange); }),
            std::string(508, '0') + "... is invalid range");
}

TEST(CountTest, TheFirstRangeHoldingTheNumberAnswers) {
  Count count;
  for (const char* value : {"3;10", "5;20", "3", "3;3", "3;inf", "-10;-2", "-2147483648"}) {
    // Only 5;20 is silent, and each item carries its own value as a field, so an answer mixing two
    // entries would show.
    count.Add(MakeItem(value, value[0] == '5', {{Id::organizations, {value}}}));
  }
  const struct {
    const char* number;
    const char* found;
  } cases[] = {
      {"7", "3;10"},
      {"15", "5;20"},
      {"2", ""},
      {"21", "3;inf"},
      {"3", "3;10"},
      {"+5", "3;10"},
      {"0005", "3;10"},
      {"2147483647", "3;inf"},
      {"-5", "-10;-2"},
      {"-1", ""},
      {"-2147483648", "-2147483648"},
  };
  // 15 lies in both 5;20 and 3;inf, and the earlier 5;20 answers; 21 is past 20 and falls to
  // 3;inf.
  for (const auto& c : cases) {
    for (uint32_t firstMatchOnly : {0u, 1u}) {
      const Answer answer = FindOne(count, c.number, firstMatchOnly);
      EXPECT_EQ(answer.found ? answer.item.value : "", c.found) << c.number;
      if (answer.found) {
        EXPECT_EQ(FieldsOf(answer.item), (Fields{{Id::organizations, {c.found}}}));
        EXPECT_EQ(answer.item.silent, c.found[0] == '5');
      }
    }
  }
}

TEST(CountTest, SingleNumbersAndDegenerateRangesHoldOnlyThemselves) {
  // The answer has the text as it was stored: 003;3 is found by 3 and comes back as 003;3.
  for (const char* value : {"3", "3;3", "+3", "003;3"}) {
    Count count;
    count.Add(MakeItem(value));
    EXPECT_EQ(Found(count, "3"), value);
    EXPECT_EQ(Found(count, "2"), "");
    EXPECT_EQ(Found(count, "4"), "");
  }
}

TEST(CountTest, FailuresLeaveTheProviderAsItWas) {
  Count count;
  count.Add(MakeItem("3;10", false, {{Id::phishkit, {"kit"}}}));
  const std::string longRange = std::string(596, '0') + "10;3";
  const struct {
    const char* call;
    std::string value;
    std::string message;
  } cases[] = {
      {"add", "10;3", "10;3 is invalid range"},
      {"add", longRange, std::string(508, '0') + "... is invalid range"},
      {"add", "3;INF", "parse_int error"},
      {"add", "", "parse_int error"},
      {"add", "5 ", "parse_int error"},
      {"update", "4;10", "Cannot update: item is not exists: 4;10"},
      {"update", "3;10 ", "Cannot update: item is not exists: 3;10 "},
      {"update", std::string(600, '7'),
       "Cannot update: item is not exists: " + std::string(508, '7') + "..."},
      {"find", "abc", "parse_int error"},
      {"find", "", "parse_int error"},
      {"find", "2147483648", "parse_int error"},
  };
  // The refused items are silent and the stored one is not, so a change made before the throw
  // would show in the checks after each call. Update looks for the exact value text, so 4;10 does
  // not name the entry 3;10, although the two ranges overlap.
  for (const auto& c : cases) {
    const std::string call = c.call;
    EXPECT_EQ(ErrorOf<std::runtime_error>([&] {
                std::list<Item> out;
                if (call == "add") count.Add(MakeItem(c.value, true));
                if (call == "update") count.Update(MakeItem(c.value, true));
                if (call == "find") count.Find(c.value, 0, out);
              }),
              c.message)
        << c.call << " " << c.value;
    const Answer answer = FindOne(count, "10");
    ASSERT_TRUE(answer.found);
    EXPECT_EQ(answer.item.value, "3;10");
    EXPECT_FALSE(answer.item.silent);
    EXPECT_EQ(FieldsOf(answer.item), (Fields{{Id::phishkit, {"kit"}}}));
    for (const char* outside : {"2", "11", "0", "-3"}) EXPECT_FALSE(FindOne(count, outside).found);
  }
  // Even an empty provider refuses a text that is no number.
  Count empty;
  std::list<Item> out;
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { empty.Find("abc", 0, out); }), "parse_int error");
  EXPECT_FALSE(empty.Find("5", 0, out));
}

TEST(CountTest, DuplicateValueTextsAreSeparateEntries) {
  Count count;
  count.Add(MakeItem("1;5", false, {{Id::organizations, {"first"}}}));
  count.Add(MakeItem("1;5", false, {{Id::organizations, {"second"}}}));
  EXPECT_EQ(FieldsOf(FindOne(count, "3").item), (Fields{{Id::organizations, {"first"}}}));

  // Update replaces the whole item of the first entry only: flag and field list.
  count.Update(MakeItem("1;5", true, {{Id::phishkit, {"updated"}}}));
  const Item first = FindOne(count, "3").item;
  EXPECT_TRUE(first.silent);
  EXPECT_EQ(FieldsOf(first), (Fields{{Id::phishkit, {"updated"}}}));
  // A later update can also take things back: the flag returns to false and an empty list removes
  // the fields.
  count.Update(MakeItem("1;5", false, {}));
  EXPECT_FALSE(FindOne(count, "3").item.silent);
  EXPECT_TRUE(FindOne(count, "3").item.extraFields.empty());
}

}  // namespace
}  // namespace data_providers
}  // namespace phishing
