/*
 * Checks a provider that finds stored strings in a text when a few characters are changed, but not
 * when they appear exactly. Items carry their allowed number of errors as text in an extra field;
 * the helpers build such items and compare the answers with them. As the expected answers show, a
 * search masks exact occurrences of the keys before it looks for look-alikes, and the smallest
 * matching key decides the answer. The tests go from single searches through replacement, failing
 * calls and number parsing to lookup through a directory and searches from several threads.
 */
#include "engine/data_providers/fuzzy_strings_data_provider.h"

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/data_providers/data_providers.h"
#include "engine/data_providers/tests/map_normalizer.h"
#include "engine/data_providers/tests/provider_items.h"

namespace phishing {
namespace data_providers {
namespace {

using namespace phishing::testing;  // NOLINT
using test_support::AsciiLowercase;
using test_support::MapNormalizer;
using Id = ExtraFieldID;

// An item with the max_errors text (none: no such field) and an organisation when given.
Item Fuzzy(const std::string& value, std::optional<std::string> maxErrors, bool silent = false,
           const std::string& organization = "") {
  // Without a max_errors text the field is left out altogether, and Add and Update then throw
  // std::out_of_range. An empty organisation adds no field either, so a comparison of whole field
  // sets sees max_errors alone.
  Fields fields;
  if (maxErrors) fields[Id::max_errors] = {*maxErrors};
  if (!organization.empty()) fields[Id::organizations] = {organization};
  return MakeItem(value, silent, fields);
}

// Under this mapping "wa1let" reads "wallet", so the digit costs no error in the unspoofed text.
std::shared_ptr<MapNormalizer> Unspoof1ToL() {
  return std::make_shared<MapNormalizer>(std::map<std::u32string, std::u32string>{{U"1", U"l"}});
}

// The value of the one item found, or "" when nothing is found.
std::string FindValue(const FuzzyStringsDataProvider& provider, const std::string& text) {
  // The empty string doubles as the sign of a miss, so an item stored with an empty value would
  // look the same as no item.
  const Answer answer = FindOne(provider, text);
  return answer.found ? answer.item.value : "";
}

// The one item found for `text` is `expected`: value, flag and every extra field.
void ExpectAnswer(const FuzzyStringsDataProvider& provider, const std::string& text,
                  const Item& expected) {
  const Answer answer = FindOne(provider, text);
  // A miss ends this helper before the item is compared, but the calling test goes on.
  ASSERT_TRUE(answer.found) << text;
  EXPECT_EQ(answer.item.value, expected.value);
  EXPECT_EQ(answer.item.silent, expected.silent);
  EXPECT_EQ(FieldsOf(answer.item), FieldsOf(expected));
}

TEST(FuzzyStringsDataProvider, FindTable) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> stored;  // value, max errors
    bool lowercase;
    bool unspoof;
    std::string text;
    // The value in its stored spelling, not the normalised key: the text "WALLEI" answers
    // "Wallet". Empty when nothing is found.
    std::string expected;
  };
  const std::vector<std::pair<std::string, std::string>> wallet = {{"wallet", "1"}};
  // With the unspoofer "wa1let" becomes exactly "wallet" and is still answered, so masking looks
  // at the text before unspoofing. Limits of 1 and 2 work for "wallet"; 0 leaves no room for a
  // substitution, and -1 and 6, the length of the key itself, find nothing either.
  const Case cases[] = {
      {wallet, false, false, "open your wa1let now", "wallet"},  // one substitution
      {wallet, false, true, "open your wa1let now", "wallet"},
      {wallet, false, false, "wallet", ""},  // masked first: nothing left to match
      {wallet, true, true, "my WALLET", ""},
      {wallet, false, false, "my wallet or my wa1let", "wallet"},  // the look-alike counts
      {wallet, false, false, "wa\xFFlet", "wallet"},               // U+FFFD, one substitution
      {{{"Wallet", "1"}}, true, false, "WALLET", ""},
      {{{"Wallet", "1"}}, true, false, "WALLEI", "Wallet"},
      {{{"Wallet", "1"}}, false, false, "wa1let", ""},  // without lowercase: two edits
      {{{"wallet", "2"}}, false, true, "wa11et", "wallet"},
      {{{"wallet", "2"}}, false, false, "wa11et", "wallet"},
      {{{"wallet", "-1"}}, false, false, "wa1let", ""},
      {{{"wallet", "6"}}, false, false, "wa1let", ""},
      {{{"wallet", "0"}}, false, false, "wa1let", ""},
      // Every entry finds one; the smallest key is answered.
      {{{"paypal", "1"}, {"bank", "1"}, {"account", "1"}},
       false,
       false,
       "paypa1 bamk acc0unt",
       "account"},
      {{{"paypal", "1"}, {"bank", "1"}}, false, false, "paypa1 bamk", "bank"},
      // An earlier key masks its occurrence and breaks the later key's look-alike.
      {{{"paypal", "1"}}, false, false, "paypa1", "paypal"},
      {{{"paypal", "1"}, {"pay", "0"}}, false, false, "paypa1", ""},
      {{{"", "0"}, {"wallet", "1"}}, false, false, "wa1let", "wallet"},
      {{{"wal\xC3let", "1"}}, false, false, "wal let", "wal\xC3let"},
      {wallet, false, false, "", ""},
  };
  for (const Case& c : cases) {
    // A new provider for each case keeps entries from leaking between them. A null normaliser
    // leaves its stage out.
    FuzzyStringsDataProvider provider(c.lowercase ? AsciiLowercase() : nullptr,
                                      c.unspoof ? Unspoof1ToL() : nullptr);
    // Entries go in as listed, with "paypal" ahead of "account", so the answer "account" follows
    // key order and not the order of adding.
    for (const auto& [value, maxErrors] : c.stored) provider.Add(Fuzzy(value, maxErrors));
    EXPECT_EQ(FindValue(provider, c.text), c.expected) << c.text;
  }
}

TEST(FuzzyStringsDataProvider, AnswersTheStoredItemAndAppendsToTheList) {
  FuzzyStringsDataProvider provider(AsciiLowercase(), nullptr);
  provider.Add(Fuzzy("Wallet", "1", true, "Bank A"));
  std::list<Item> out;
  // An item already in the list shows that Find appends: the list grows from one to two and the
  // new item is at the back.
  out.push_back(MakeItem("earlier"));
  ASSERT_TRUE(provider.Find("my wa1let", 1, out));
  ASSERT_EQ(out.size(), 2u);
  const Item& found = out.back();
  EXPECT_EQ(found.value, "Wallet");
  EXPECT_TRUE(found.silent);
  EXPECT_EQ(found.extraFields.at(Id::organizations), std::vector<std::string>{"Bank A"});
  EXPECT_EQ(found.extraFields.at(Id::max_errors), std::vector<std::string>{"1"});
  // A miss returns false and leaves the list as it was.
  EXPECT_FALSE(provider.Find("nothing here", 0, out));
  EXPECT_EQ(out.size(), 2u);
}

TEST(FuzzyStringsDataProvider, AddOfAnExistingKeyReplacesTheEntry) {
  FuzzyStringsDataProvider provider(AsciiLowercase(), nullptr);
  // Both spellings lowercase to the key "brand", so the second Add replaces value, flag and
  // organisation together. The text "brant" is one substitution from that key.
  provider.Add(Fuzzy("Brand", "1", true, "First"));
  provider.Add(Fuzzy("brand", "1", false, "Second"));
  ExpectAnswer(provider, "brant", Fuzzy("brand", "1", false, "Second"));

  provider.Add(Fuzzy("BRAND", "-1"));  // the later max errors holds as well
  EXPECT_EQ(FindValue(provider, "brant"), "");
}

TEST(FuzzyStringsDataProvider, UpdateKeepsTheSearcherAndReplacesTheRest) {
  FuzzyStringsDataProvider provider(AsciiLowercase(), nullptr);
  provider.Add(Fuzzy("Wallet", "1"));
  // "wa11et" takes two substitutions, one more than the limit allows until the update raises it to
  // 2.
  EXPECT_EQ(FindValue(provider, "wa11et"), "");
  // Update looks the entry up by its lowercased value, so "WALLET" reaches the item stored as
  // "Wallet".
  provider.Update(Fuzzy("WALLET", "2", true, "Updated"));
  ExpectAnswer(provider, "wa11et", Fuzzy("WALLET", "2", true, "Updated"));
  EXPECT_EQ(FindValue(provider, "wallet"), "");  // the key still masks
}

TEST(FuzzyStringsDataProvider, FailedAddOrUpdateChangesNothing) {
  // One code point becomes two, so a pattern can outgrow the limit through normalising alone.
  auto doubling =
      std::make_shared<MapNormalizer>(std::map<std::u32string, std::u32string>{{U"\u00E6", U"ae"}});
  FuzzyStringsDataProvider provider(AsciiLowercase(), doubling);
  provider.Add(Fuzzy("wallet", "1", false, "Kept"));

  // The limit is inclusive: 256 characters are stored and 257 are refused.
  const std::string longest(FuzzyStringsDataProvider::kMaxLength, 'q');
  provider.Add(Fuzzy(longest, "1"));
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { provider.Add(Fuzzy(longest + "q", "1")); }),
            "Approximate string is too long: 257");
  // 200 code points whose unspoofed pattern has 400.
  std::string ligatures;
  for (int i = 0; i < 200; ++i) ligatures += "\xC3\xA6";
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { provider.Add(Fuzzy(ligatures, "1")); }),
            "Approximate string is too long: 400");
  // These calls name a key that is stored, so an entry touched before the exception would show in
  // the check for "Kept" below.
  EXPECT_THROW(provider.Add(Fuzzy("wallet", std::nullopt)), std::out_of_range);
  EXPECT_THROW(provider.Add(Fuzzy("wallet", "x")), std::invalid_argument);
  EXPECT_THROW(provider.Update(Fuzzy("wallet", std::nullopt, true)), std::out_of_range);
  // Update never creates an entry; for an unknown key it fails and names the value.
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { provider.Update(Fuzzy("wallets", "1")); }),
            "Cannot update: item is not exists: wallets");
  // A long value is cut in the message to 508 characters and three dots, 511 in all.
  EXPECT_EQ(
      ErrorOf<std::runtime_error>([&] { provider.Update(Fuzzy(std::string(600, 'w'), "1")); }),
      "Cannot update: item is not exists: " + std::string(508, 'w') + "...");
  // The value has seven bytes, but the message ends at its zero byte.
  EXPECT_EQ(
      ErrorOf<std::runtime_error>([&] { provider.Update(Fuzzy(std::string("wal\0let", 7), "1")); }),
      "Cannot update: item is not exists: wal");

  ExpectAnswer(provider, "my wa1let", Fuzzy("wallet", "1", false, "Kept"));
  // A pattern of the greatest length is searchable too: 255 equal letters and one substitution.
  EXPECT_EQ(FindValue(provider, std::string(255, 'q') + "x"), longest);
  EXPECT_EQ(FindValue(provider, "aeaeae"), "");
}

TEST(FuzzyStringsDataProvider, ReadMaxErrors) {
  struct Case {
    std::vector<std::string> texts;
    int64_t expected;
  };
  // Parsing follows std::stoll: leading blanks and a plus sign are accepted, and reading stops at
  // the first character that is no digit, so " 2abc" gives 2. The first text of the field counts
  // and later ones are ignored. Negative numbers are returned as they stand.
  const Case numbers[] = {
      {{"1"}, 1},  {{" 2abc"}, 2},  {{"-3"}, -3},
      {{"+4"}, 4}, {{"5", "9"}, 5}, {{"9223372036854775807"}, 9223372036854775807},
  };
  for (const Case& c : numbers) {
    Item item;
    item.extraFields[Id::max_errors] = c.texts;
    EXPECT_EQ(FuzzyStringsDataProvider::ReadMaxErrors(item), c.expected) << c.texts.front();
  }

  struct Failure {
    std::optional<std::vector<std::string>> texts;
    std::string message;
  };
  // A missing field and a field without texts give different messages. Malformed and oversized
  // numbers share the message "stoll" and are told apart by exception type at the end of the test.
  const Failure failures[] = {
      {std::nullopt, "flat_map::at key not found"},
      {std::vector<std::string>{}, "max errors value not found"},
      {std::vector<std::string>{"x"}, "stoll"},
      {std::vector<std::string>{""}, "stoll"},
      {std::vector<std::string>{"99999999999999999999"}, "stoll"},
  };
  for (const Failure& f : failures) {
    Item item;
    // Another field is present, so the lookup of max_errors misses in a map that is not empty.
    item.extraFields[Id::organizations] = {"7"};
    if (f.texts) item.extraFields[Id::max_errors] = *f.texts;
    EXPECT_EQ(ErrorOf<std::exception>([&] { FuzzyStringsDataProvider::ReadMaxErrors(item); }),
              f.message);
  }
  Item none;
  EXPECT_THROW(FuzzyStringsDataProvider::ReadMaxErrors(none), std::out_of_range);
  none.extraFields[Id::max_errors] = {"x"};
  EXPECT_THROW(FuzzyStringsDataProvider::ReadMaxErrors(none), std::invalid_argument);
  // The number exceeds 9223372036854775807, the largest int64_t, so this is a range error and not
  // bad text.
  none.extraFields[Id::max_errors] = {"99999999999999999999"};
  EXPECT_THROW(FuzzyStringsDataProvider::ReadMaxErrors(none), std::out_of_range);
}

// The matcher settings make the provider under its key with their two normalisers; the directory
// then answers it for the name and "include".
TEST(FuzzyStringsDataProvider, MadeUnderAKeyAndFoundThroughTheDirectory) {
  auto map = std::make_shared<DataProviderMap>();
  const std::shared_ptr<IDataProvider> made = EmplaceDataProvider<FuzzyStringsDataProvider>(
      *map, {"brands", "include"}, AsciiLowercase(), Unspoof1ToL());
  // The map and `made` share one provider, so an item added here is found through the directory as
  // well.
  made->Add(Fuzzy("Wallet", "1"));
  const DataProvidersImpl directory(map);
  const std::shared_ptr<IDataProvider> provider = directory.GetProvider("brands", "include");
  ASSERT_EQ(provider, made);
  std::list<Item> out;
  // The text needs both normalisers: lowercased to "my wa1lei" it is two substitutions from
  // "wallet", and unspoofed to "my wallei" only one, which the limit of 1 allows.
  EXPECT_TRUE(provider->FindWithResources("MY WA1LEI", nullptr, 0, out));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out.front().value, "Wallet");
}

TEST(FuzzyStringsDataProviderConcurrent, FindFromSeveralThreads) {
  FuzzyStringsDataProvider provider(AsciiLowercase(), Unspoof1ToL());
  // Adding ends before the threads start, so they share the provider for searches only.
  provider.Add(Fuzzy("Wallet", "1"));
  provider.Add(Fuzzy("account", "1"));
  std::vector<std::thread> threads;
  // Each thread counts in its own slot and the slots are read after the joins, so no lock is
  // needed.
  std::vector<int> found(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&provider, &found, t] {
      for (int i = 0; i < 200; ++i) {
        std::list<Item> out;
        // Odd rounds hold a look-alike and hit; even rounds hold the exact key, which is masked,
        // and miss. That makes 100 hits in 200 rounds.
        if (provider.Find(i % 2 ? "my WA1LET" : "my wallet", 0, out)) ++found[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(found, std::vector<int>(4, 100));
}

}  // namespace
}  // namespace data_providers
}  // namespace phishing
