/*
 * Tests the exact-string provider: values are added or updated with a silent flag and extra
 * fields, then looked up by whole text. Repeated Adds and Updates of one value merge into the
 * stored item by different rules, which the field and flag cases pin down. Other cases probe the
 * limits: embedded NUL bytes, the empty value, the longest storable value, texts longer than
 * anything stored, and thousands of values with a common prefix. The last test compares lookups
 * with a std::set that receives the same values.
 */
#include "engine/data_providers/strings.h"

#include <gtest/gtest.h>

#include <list>
#include <random>
#include <set>
#include <stdexcept>
#include <string>

#include "engine/data_providers/tests/provider_items.h"

namespace phishing {
namespace data_providers {
namespace {

using namespace phishing::testing;  // NOLINT
using Id = ExtraFieldID;

// The length is given because construction from the bare literal would stop at the NUL and yield
// just "a".
const std::string kNulValue("a\0b", 3);

TEST(StringsTest, ByteExactLookup) {
  Strings strings;
  for (const std::string& value : {std::string("Login"), std::string(), kNulValue,
                                   std::string("\xff\x80 bytes"), std::string("path/a")}) {
    strings.Add(MakeItem(value));
  }
  // Near misses differ by case, a space or a missing last byte. "a" must miss although "a\0b" is
  // stored, which shows that lookups do not cut values at a NUL.
  const struct {
    std::string text;
    bool found;
  } cases[] = {
      {"Login", true},   {"login", false},         {"LOGIN", false},
      {"Login ", false}, {" Login", false},        {"Logi", false},
      {"", true},        {kNulValue, true},        {"a", false},
      {"a b", false},    {"\xff\x80 bytes", true}, {"\xff\x80 byte", false},
      {"path/a", true},  {"path/", false},
  };
  for (const auto& c : cases) {
    // A text can equal only one stored value, so stopping at the first match must not change the
    // answer.
    for (uint32_t firstMatchOnly : {0u, 1u}) {
      const Answer answer = FindOne(strings, c.text, firstMatchOnly);
      EXPECT_EQ(answer.found, c.found) << c.text;
      if (answer.found) {
        EXPECT_EQ(answer.item.value, c.text);
      }
    }
  }
}

TEST(StringsTest, EmptyTextOnlyWhenTheEmptyValueWasAdded) {
  Strings strings;
  EXPECT_FALSE(FindOne(strings, "").found);  // nothing stored at all
  strings.Add(MakeItem("x"));
  EXPECT_FALSE(FindOne(strings, "").found);
  strings.Add(MakeItem(""));
  EXPECT_TRUE(FindOne(strings, "").found);
}

// Fields merge one by one: a second Add brings in phishkit "C" but leaves organizations at "A",
// not "B".
TEST(StringsTest, FirstTextsOfAFieldWinOnAddAndUpdateReplacesThem) {
  Strings strings;
  strings.Add(MakeItem("v", false, {{Id::organizations, {"A"}}}));
  strings.Add(MakeItem("v", false, {{Id::organizations, {"B"}}, {Id::phishkit, {"C"}}}));
  EXPECT_EQ(FieldsOf(FindOne(strings, "v").item),
            (Fields{{Id::organizations, {"A"}}, {Id::phishkit, {"C"}}}));

  // Update replaces the texts of the fields it names, so "A" becomes "D1", "D2", and leaves
  // phishkit, which it does not name, at "C".
  strings.Update(MakeItem("v", false, {{Id::organizations, {"D1", "D2"}}}));
  EXPECT_EQ(FieldsOf(FindOne(strings, "v").item),
            (Fields{{Id::organizations, {"D1", "D2"}}, {Id::phishkit, {"C"}}}));

  // A field first given by an update.
  strings.Update(MakeItem("v", false, {{Id::attack_type, {"E"}}}));
  EXPECT_EQ(
      FieldsOf(FindOne(strings, "v").item),
      (Fields{{Id::organizations, {"D1", "D2"}}, {Id::phishkit, {"C"}}, {Id::attack_type, {"E"}}}));
}

TEST(StringsTest, SilentIsOnlyEverSet) {
  const struct {
    const char* name;
    bool silent;  // of the first Add
    bool update;  // then an Update (else an Add) with silent false
  } cases[] = {
      {"silent, add false", true, false},
      {"silent, update false", true, true},
      {"plain, add false", false, false},
      {"plain, update false", false, true},
  };
  for (const auto& c : cases) {
    Strings strings;
    strings.Add(MakeItem("v", c.silent));
    if (c.update) {
      strings.Update(MakeItem("v", false));
    } else {
      strings.Add(MakeItem("v", false));
    }
    // The second call passes false in all four cases, so the flag must still be what the first Add
    // gave: it is neither cleared nor set.
    EXPECT_EQ(FindOne(strings, "v").item.silent, c.silent) << c.name;
  }
  // An update may set the flag; a later plain Add keeps it.
  Strings strings;
  strings.Add(MakeItem("v"));
  strings.Update(MakeItem("v", true));
  EXPECT_TRUE(FindOne(strings, "v").item.silent);
  strings.Add(MakeItem("v"));
  EXPECT_TRUE(FindOne(strings, "v").item.silent);
}

TEST(StringsTest, EveryExtraFieldComesBackAndTextsEndAtANul) {
  // Both attack_type texts end up as "cut" by different routes: the plain literal is already cut
  // when it becomes a std::string, while the second holds all 8 bytes until the provider stores
  // it. The empty text in stolen_data_types must keep its place before "cards".
  const Fields all{{Id::organizations, {"bank", "shop"}},
                   {Id::phishkit, {"kit"}},
                   {Id::attack_type, {"cut\0here", std::string("cut\0here", 8)}},
                   {Id::stolen_data_types, {"", "cards"}},
                   {Id::max_errors, {"2"}}};
  Strings strings;
  strings.Add(MakeItem("v", false, all));
  // A second value sharing a field id shows that texts belong to their own value: "w" must answer
  // "1" and "v" still "2".
  strings.Add(MakeItem("w", false, {{Id::max_errors, {"1"}}}));

  const Item answer = FindOne(strings, "v").item;
  std::vector<Id> ids;
  // FieldsOf is not used here because the order in which the answer lists its fields is checked as
  // well.
  for (const auto& field : answer.extraFields) ids.push_back(field.first);
  EXPECT_EQ(ids, (std::vector<Id>{Id::organizations, Id::phishkit, Id::attack_type,
                                  Id::stolen_data_types, Id::max_errors}));
  Fields expected = all;
  expected[Id::attack_type] = {"cut", "cut"};
  EXPECT_EQ(FieldsOf(answer), expected);
  EXPECT_EQ(FieldsOf(FindOne(strings, "w").item), (Fields{{Id::max_errors, {"1"}}}));
}

TEST(StringsTest, UpdateOfAnUnknownValueChangesNothing) {
  const std::string cut(600, 'x');
  // The message shows the value only up to its first NUL, and long values as 508 bytes plus "...".
  // The 65535-byte value is one byte too long to store, yet Update reports it as unknown rather
  // than too long.
  const struct {
    std::string value;
    std::string message;
  } cases[] = {
      {"unknown", "Cannot update: item is not exists: unknown"},
      {std::string("ab\0cd", 5), "Cannot update: item is not exists: ab"},
      {cut, "Cannot update: item is not exists: " + std::string(508, 'x') + "..."},
      {std::string(65535, 'y'),
       "Cannot update: item is not exists: " + std::string(508, 'y') + "..."},
      {"Known", "Cannot update: item is not exists: Known"},
  };
  Strings strings;
  strings.Add(MakeItem("known", false, {{Id::phishkit, {"kit"}}}));
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf<std::runtime_error>([&] {
                strings.Update(MakeItem(c.value, true, {{Id::phishkit, {"new"}}}));
              }),
              c.message);
    // A failed Update must not insert the value it was given.
    EXPECT_FALSE(FindOne(strings, c.value).found);
  }
  const Item known = FindOne(strings, "known").item;
  EXPECT_FALSE(known.silent);
  EXPECT_EQ(FieldsOf(known), (Fields{{Id::phishkit, {"kit"}}}));
}

TEST(StringsTest, LongestValueIsStoredOneMoreByteIsRefused) {
  Strings strings;
  const std::string longest(65534, 'k');
  const std::string tooLong(65535, 'k');
  strings.Add(MakeItem(longest, true, {{Id::organizations, {"o"}}}));
  EXPECT_TRUE(FindOne(strings, longest).item.silent);

  // A new store, so that the lookups below cannot be answered by the value stored above.
  Strings fresh;
  try {
    fresh.Add(MakeItem(tooLong, true, {{Id::organizations, {"o"}}}));
    ADD_FAILURE() << "no error";
  } catch (const std::length_error& e) {
    EXPECT_STREQ(e.what(), "Key is too long.");
  }
  EXPECT_FALSE(FindOne(fresh, tooLong).found);
  // The refused Add must not leave an entry under a shortened key, such as the empty one.
  EXPECT_FALSE(FindOne(fresh, "").found);
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] {
              fresh.Update(MakeItem(tooLong));
            }).rfind("Cannot update: item is not exists: ", 0),
            0u);
}

TEST(StringsTest, LongTextsAreNotFoundWithoutError) {
  Strings strings;
  strings.Add(MakeItem("abcde"));
  strings.Add(MakeItem(""));
  // Lengths whose low 16 bits are those of a stored value.
  for (const std::string& text : {std::string("abcde") + std::string(65536, 'z'),
                                  std::string(65536, '\0'), std::string(70000, 'a')}) {
    // The first text has 65541 bytes, and 65541 - 65536 = 5, the length of "abcde", with which it
    // also begins. The 65536 NULs leave 0, the length of the empty value. A length narrowed to 16
    // bits would find both.
    EXPECT_FALSE(FindOne(strings, text).found) << text.size();
  }
}

TEST(StringsTest, ValuesSharingAPrefixPastTheBurstThreshold) {
  Strings strings;
  const int count = 20000;
  auto value = [](int i) { return "https://login.example/" + std::to_string(i); };
  for (int i = 0; i < count; ++i) {
    strings.Add(MakeItem(value(i), i % 3 == 0, {{Id::organizations, {std::to_string(i)}}}));
  }
  // A step of 7 is not a multiple of 3, so the sample meets both flags: 0 and 21 are silent, 7 and
  // 14 are not.
  for (int i = 0; i < count; i += 7) {
    const Answer answer = FindOne(strings, value(i));
    ASSERT_TRUE(answer.found) << i;
    EXPECT_EQ(answer.item.silent, i % 3 == 0);
    EXPECT_EQ(FieldsOf(answer.item), (Fields{{Id::organizations, {std::to_string(i)}}}));
  }
  // The value for 20000 was not added, although the one for 2000, a prefix of it, was. The shared
  // prefix alone is no value either.
  EXPECT_FALSE(FindOne(strings, value(count)).found);
  EXPECT_FALSE(FindOne(strings, "https://login.example/").found);
}

TEST(StringsTest, AnswersAreAppended) {
  Strings strings;
  strings.Add(MakeItem("v"));
  std::list<Item> out{MakeItem("earlier")};
  // The result speaks for this lookup alone: it is false although the list already holds an item.
  EXPECT_FALSE(strings.Find("w", 0, out));
  EXPECT_TRUE(strings.Find("v", 0, out));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out.front().value, "earlier");
  EXPECT_EQ(out.back().value, "v");
}

// Texts longer than every stored value are answered without a lookup: against a set of the
// stored values, as values are added, over texts of every length around theirs.
TEST(StringsTest, AnswersAsTheSetOfStoredValuesAtEveryLength) {
  // The fixed seed makes each run draw the same values and texts, so a failure can be repeated.
  std::mt19937 random(3);
  auto next = [&random](size_t maxLength) {
    std::string s(random() % (maxLength + 1), '\0');
    // Two of the four bytes are 0x80 or above, which are negative where char is signed.
    for (char& c : s) c = "ab\x80\xff"[random() % 4];
    return s;
  };
  Strings strings;
  std::set<std::string> stored;
  for (int round = 0; round < 60; ++round) {
    // Values have at most 4 bytes for 30 rounds, then up to 40, so the longest stored length grows
    // between lookups.
    const std::string value = next(round < 30 ? 4 : 40);
    strings.Add(MakeItem(value));
    stored.insert(value);
    for (int lookup = 0; lookup < 30; ++lookup) {
      // The set cannot be empty here, since a value was inserted just above; the modulo needs
      // that.
      const std::string& base = *std::next(stored.begin(), random() % stored.size());
      // A stored value, the same with one byte more, its first half, and a random text of up to 45
      // bytes, which can exceed the 40-byte maximum. The last three may be stored by chance, so
      // the set decides what to expect.
      for (const std::string& text :
           {base, base + "a", base.substr(0, base.size() / 2), next(45)}) {
        EXPECT_EQ(FindOne(strings, text).found, stored.count(text) == 1) << text.size();
      }
    }
  }
}

}  // namespace
}  // namespace data_providers
}  // namespace phishing
