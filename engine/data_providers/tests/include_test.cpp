/*
 * Compares the substring provider Include with a plain scan over a StringTries that was given the
 * same strings in the same sequence, so the order of the answers is checked along with their
 * content. The local Find wraps a lookup and also checks its return value and that the caller's
 * list is extended, not replaced. Further cases cover flags and errors of stored items, strings
 * added between lookups, and answers taken from the session memo.
 */
#include "engine/data_providers/include.h"

#include <gtest/gtest.h>

#include <list>
#include <random>
#include <string>
#include <vector>

#include "engine/data_providers/session_resources.h"
#include "engine/data_providers/tests/provider_items.h"

namespace phishing {
namespace data_providers {
namespace {

using namespace phishing::testing;  // NOLINT

std::vector<std::string> Values(const std::list<Item>& items) {
  std::vector<std::string> values;
  for (const Item& item : items) values.push_back(item.value);
  return values;
}

// The plain scan: every stored string in the store's iteration order, a forward substring search.
std::vector<std::string> ReferenceFind(const StringTries& tries, const std::string& text,
                                       uint32_t firstMatchOnly) {
  std::vector<std::string> found;
  for (auto it = tries.Keys().begin(); it != tries.Keys().end(); ++it) {
    const std::string s = it.key();
    // An empty stored string matches whatever the text, even an empty one; for the others the size
    // test just spares a search that cannot succeed.
    if (s.empty() || (text.size() >= s.size() && text.find(s) != std::string::npos)) {
      found.push_back(s);
      if (firstMatchOnly == 1) break;
    }
  }
  return found;
}

std::vector<std::string> Find(const Include& include, const std::string& text,
                              uint32_t firstMatchOnly = 0) {
  // The item already in the list shows that a lookup appends: the result must be true exactly when
  // something follows it.
  std::list<Item> out{MakeItem("kept")};
  const bool result = include.Find(text, firstMatchOnly, out);
  EXPECT_EQ(result, out.size() > 1) << text;
  EXPECT_EQ(out.front().value, "kept");
  out.pop_front();
  return Values(out);
}

TEST(IncludeTest, AnswersEachStoredStringThatOccursOnce) {
  Include include;
  StringTries order;  // the same strings, for their iteration order
  for (const char* value : {"verify your account", "your", "absent", "ACCOUNT"}) {
    include.Add(MakeItem(value));
    order.Add(value, MakeItem(value));
  }
  // "your" occurs three times but is answered once, "ACCOUNT" fails on case and "absent" is
  // missing, which leaves two answers.
  const std::string text = "please verify your account, your account, your account";
  const auto expected = ReferenceFind(order, text, 0);
  EXPECT_EQ(expected.size(), 2u);
  EXPECT_EQ(Find(include, text), expected);
  EXPECT_EQ(Find(include, text, 1), std::vector<std::string>{expected.front()});
  EXPECT_EQ(Find(include, text, 2), expected);  // only 1 stops at the first match
  EXPECT_EQ(Find(include, "you"), std::vector<std::string>{});
  EXPECT_EQ(Find(include, "account"), std::vector<std::string>{});  // byte for byte
  EXPECT_EQ(Find(include, ""), std::vector<std::string>{});
}

TEST(IncludeTest, TheEmptyStringMatchesEveryText) {
  Include include;
  EXPECT_EQ(Find(include, "anything"), std::vector<std::string>{});
  include.Add(MakeItem("x"));
  include.Add(MakeItem(""));
  for (const std::string text : {"", "abc", "x"}) {
    // The text "x" has two answers, "x" and "", so the empty string is looked for among them.
    const auto found = Find(include, text);
    EXPECT_NE(std::find(found.begin(), found.end(), ""), found.end()) << text;
  }
}

TEST(IncludeTest, AnswerItemsCarryTheStoredFlagsAndFields) {
  Include include;
  include.Add(MakeItem("kit", true, {{ExtraFieldID::phishkit, {"k1"}}}));
  // The second item has silent = false, yet the answer keeps true from Add; its extra fields do
  // replace k1 by k2.
  include.Update(MakeItem("kit", false, {{ExtraFieldID::phishkit, {"k2"}}}));
  std::list<Item> out;
  ASSERT_TRUE(include.Find("a kit here", 0, out));
  EXPECT_TRUE(out.front().silent);
  EXPECT_EQ(FieldsOf(out.front()), (Fields{{ExtraFieldID::phishkit, {"k2"}}}));
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { include.Update(MakeItem("new")); }),
            "Cannot update: item is not exists: new");
  EXPECT_EQ(ErrorOf<std::length_error>([&] { include.Add(MakeItem(std::string(65535, 'a'))); }),
            "Key is too long.");
}

TEST(IncludeTest, StringsAddedAfterALookupAreFound) {
  Include include;
  include.Add(MakeItem("one"));
  // This lookup has to come between the two Adds: it shows that what an earlier lookup left behind
  // does not hide a later string.
  EXPECT_EQ(Find(include, "one two"), std::vector<std::string>{"one"});
  include.Add(MakeItem("two"));
  EXPECT_EQ(Find(include, "one two").size(), 2u);
}

TEST(IncludeTest, AgreesWithThePlainScan) {
  std::mt19937 random(11);
  // The length 4 keeps the zero byte and what follows it; without it the string would end after
  // "ab".
  const std::string alphabet("ab\0\xff", 4);
  auto text = [&](size_t maxLength) {
    std::string s(random() % (maxLength + 1), '\0');
    for (char& c : s) c = alphabet[random() % alphabet.size()];
    return s;
  };
  for (int round = 0; round < 200; ++round) {
    Include include;
    StringTries order;
    const int stored = 1 + static_cast<int>(random() % 40);
    for (int i = 0; i < stored; ++i) {
      const std::string s = text(6);
      include.Add(MakeItem(s));
      order.Add(s, MakeItem(s));
    }
    for (int lookup = 0; lookup < 20; ++lookup) {
      const std::string t = text(30);
      for (uint32_t firstMatchOnly : {0u, 1u}) {
        ASSERT_EQ(Find(include, t, firstMatchOnly), ReferenceFind(order, t, firstMatchOnly))
            << "round " << round;
      }
    }
  }
}

// A page text scanned once in a check answers later lookups of the same text from the
// session's memo, each cut to its own firstMatchOnly.
TEST(IncludeTest, ALookupOfTheSameTextInASessionAnswersAsAScan) {
  Include include;
  for (const char* value : {"alpha", "beta", "gamma"}) include.Add(MakeItem(value));
  include.PrepareLookups();
  const std::string text = std::string(2000, '.') + " gamma beta alpha";
  const SessionResources resources;
  // Starting with 1 matters: had the memo kept just that one match, the lookup with 0 would come
  // out short.
  for (uint32_t firstMatchOnly : {1u, 0u, 1u}) {
    std::list<Item> scanned;
    std::list<Item> remembered;
    include.Find(text, firstMatchOnly, scanned);
    include.FindWithResources(text, &resources, firstMatchOnly, remembered);
    EXPECT_EQ(Values(remembered), Values(scanned)) << firstMatchOnly;
  }
  // The memo knows a text by its address too, so this has to be the same string object the lookups
  // used.
  EXPECT_NE(resources.GetLookupMemo()->Find(&include, text), nullptr);
}

TEST(IncludeTest, BurstStoresKeepTheirIterationOrder) {
  Include include;
  StringTries order;
  for (int i = 0; i < 20000; ++i) {
    // 7919 shares no factor with 20000, so each number below 20000 comes once, in scattered order:
    // 0, 7919, 15838, 3757 and so on.
    const std::string s = "k" + std::to_string(i * 7919 % 20000);
    include.Add(MakeItem(s));
    order.Add(s, MakeItem(s));
  }
  // Prefixes match as well: k1234 brings k1, k12 and k123, which makes 11 answers in all.
  const std::string text = "xx k1234 k77 k19999 k5";
  EXPECT_EQ(Find(include, text), ReferenceFind(order, text, 0));
  EXPECT_EQ(Find(include, text, 1), ReferenceFind(order, text, 1));
}

}  // namespace
}  // namespace data_providers
}  // namespace phishing
