/*
 * Tests how AnalyserMatchesSettings turns items, templates and map entries into searchable tables.
 * Each test except the base64 one builds a fresh Fixture, feeds it through the Add and Update
 * calls, and then searches the resulting provider or table. Conditions that are only reported are
 * read from the recording tracer, while failed calls are compared by their exact error text, so
 * rewording a message breaks tests here.
 */
#include "engine/analyser_matches_settings.h"

#include <gtest/gtest.h>

#include <boost/archive/iterators/dataflow_exception.hpp>
#include <list>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/data_providers/count.h"
#include "engine/data_providers/domains.h"
#include "engine/data_providers/fuzzy_strings_data_provider.h"
#include "engine/data_providers/hashes.h"
#include "engine/data_providers/include.h"
#include "engine/data_providers/regexes.h"
#include "engine/data_providers/strings.h"
#include "testing/web_analysis/error_of.h"
#include "testing/web_analysis/recording_tracer.h"
#include "utils/hex.h"

namespace phishing {
namespace analysis {
namespace {

using Item = IDataProvider::Item;
using web_testing::ErrorOf;
using web_testing::RecordingTracer;
using web_testing::TracedLine;

Item MakeItem(std::string value, bool silent = false) {
  Item item;
  item.value = std::move(value);
  item.silent = silent;
  return item;
}

// The error limit travels as text in an extra field. On the first item of an "include" provider
// its presence selects the fuzzy class.
Item FuzzyItem(std::string value, const char* maxErrors) {
  Item item = MakeItem(std::move(value));
  item.extraFields[ExtraFieldID::max_errors] = {maxErrors};
  return item;
}

// 32 bytes is a size the hash provider accepts; BadItemsFail shows 3 bytes being refused.
const std::string kHash(32, '\x5a');

struct Fixture {
  std::shared_ptr<RecordingTracer> tracer = std::make_shared<RecordingTracer>();
  // Must stay declared after tracer: members are initialised in declaration order, and this one is
  // built from it.
  AnalyserMatchesSettings settings{tracer};

  const DataProviderMap& Providers() const { return *settings.GetProviders(); }

  // The provider under (name, check); null when there is none.
  std::shared_ptr<IDataProvider> Provider(const std::string& name, const std::string& check) const {
    // The key is compared as given, so callers pass the lower-case provider name that AddItem
    // files under.
    const auto found = Providers().find(DataProviderKey{name, check});
    return found == Providers().end() ? nullptr : found->second;
  }

  // The items the provider under (name, check) finds for `text`.
  std::list<Item> Find(const std::string& name, const std::string& check,
                       const std::string& text) const {
    std::list<Item> found;
    // A missing provider and a search without a hit both give an empty list, so a test that
    // expects nothing must check separately that the provider exists.
    const std::shared_ptr<IDataProvider> provider = Provider(name, check);
    if (provider != nullptr) provider->Find(text, 0, found);
    return found;
  }
};

// The class follows from the provider name, the check name and, for "include", whether the first
// item carries max_errors.
TEST(AnalyserMatchesSettingsTest, FirstItemChoosesTheProviderClass) {
  struct Added {
    const char* provider;
    const char* check;
    const char* type;
    Item item;
  };
  struct Case {
    std::vector<Added> items;
    const char* name;   // key of the one provider made
    const char* check;  //
    const std::type_info& kind;
  };
  // Provider names are folded to lower case for the key, as "Trusted_Domains" shows. In the third
  // case the plain item comes first, so the fuzzy one after it joins an Include provider. For
  // "equal", max_errors does not change the class, and checks such as "regex" end up with Strings.
  const Case cases[] = {
      {{{"Trusted_Domains", "domainL2", "string", MakeItem("bank.example")}},
       "trusted_domains",
       "domainL2",
       typeid(data_providers::Domains)},
      {{{"trusted_domains", "include", "string", FuzzyItem("wallet", "1")}},
       "trusted_domains",
       "include",
       typeid(data_providers::FuzzyStringsDataProvider)},
      {{{"x", "include", "string", MakeItem("wallet")},
        {"x", "include", "string", FuzzyItem("purse", "1")}},
       "x",
       "include",
       typeid(data_providers::Include)},
      {{{"x", "equal", "string", FuzzyItem("wallet", "1")}},
       "x",
       "equal",
       typeid(data_providers::Strings)},
      {{{"html_hashes", "equal", "binary", MakeItem(kHash)}},
       "html_hashes",
       "equal",
       typeid(data_providers::Hashes)},
      {{{"HTML_Hashes_Normalized", "equal", "binary", MakeItem(kHash)}},
       "html_hashes_normalized",
       "equal",
       typeid(data_providers::Hashes)},
      {{{"n", "count", "string", MakeItem("3;10")}}, "n", "count", typeid(data_providers::Count)},
      {{{"s", "regex-default", "string", MakeItem("a.c")}},
       "s",
       "regex-default",
       typeid(data_providers::Regexes)},
      {{{"s", "regex", "string", MakeItem("a.c")}}, "s", "regex", typeid(data_providers::Strings)},
      {{{"substrings", "Include", "string", MakeItem("abc")}},
       "substrings",
       "Include",
       typeid(data_providers::Strings)},  // check names are compared exactly
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "/" + c.check);
    // Cases reuse names, so a shared fixture would keep an earlier provider with its class and
    // spoil the count of 1.
    Fixture fixture;
    for (const Added& added : c.items) {
      fixture.settings.AddItem(added.provider, added.check, added.type, added.item);
    }
    ASSERT_EQ(fixture.Providers().size(), 1u);
    const std::shared_ptr<IDataProvider> provider = fixture.Provider(c.name, c.check);
    ASSERT_NE(provider, nullptr);
    // typeid of a reference to a polymorphic base gives the class of the object itself, not
    // IDataProvider.
    const IDataProvider& made = *provider;
    EXPECT_EQ(typeid(made), c.kind);
  }
}

// Both items of a name and check reach the one provider the first item made.
TEST(AnalyserMatchesSettingsTest, LaterItemsGoToTheFirstProvider) {
  Fixture fixture;
  fixture.settings.AddItem("X", "include", "string", MakeItem("wallet"));
  fixture.settings.AddItem("x", "include", "string", FuzzyItem("purse", "1"));
  // Two hits show that both values are in the provider filed under "x", although the first was
  // added as "X".
  EXPECT_EQ(fixture.Find("x", "include", "my purse and wallet").size(), 2u);
  fixture.settings.AddItem("x", "equal", "string", MakeItem("wallet"));
  EXPECT_EQ(fixture.Providers().size(), 2u) << "one provider per check name";
}

// Each value is added under a data type and then searched for in the form it should be stored in.
// Text loses its blank lines and the white space around each line, and base64 is treated as text
// once decoded; hex and binary bytes stay as they are.
TEST(AnalyserMatchesSettingsTest, ValuesAreDecodedByTheirDataType) {
  struct Case {
    const char* type;
    std::string value;
    std::string stored;
  };
  // Type names are accepted in any of the spellings used here. The binary value is given an
  // explicit length of 8 because it contains a zero byte, at which a plain C string would end.
  const Case cases[] = {
      {"string", " a \t\n\n\r\n  b \r\n\n", "a\nb"},
      {"integer", " 7 \n", "7"},
      {"range", "\n 3;10 \n", "3;10"},
      {"BASE64", "IGEgCgpiIA==", "a\nb"},  // " a \n\nb "
      {"Base64", "", ""},
      {"hex", "4142", "AB"},
      {"HEX", "20610a", " a\n"},  // decoded bytes are not normalised
      {"binary", std::string(" a\n\nb \0\xff", 8), std::string(" a\n\nb \0\xff", 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Fixture fixture;
    // silent is set so that the search also shows the flag surviving the decoding.
    fixture.settings.AddItem("p", "equal", c.type, MakeItem(c.value, true));
    const std::list<Item> found = fixture.Find("p", "equal", c.stored);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().value, c.stored);
    EXPECT_TRUE(found.front().silent);
  }
}

TEST(AnalyserMatchesSettingsTest, ExtraFieldsAreCopiedToTheStoredItem) {
  Fixture fixture;
  Item item = MakeItem("brand");
  item.extraFields[ExtraFieldID::organizations] = {"Bank", "Shop"};
  item.extraFields[ExtraFieldID::attack_type] = {"login"};
  fixture.settings.AddItem("p", "equal", "string", item);
  const std::list<Item> found = fixture.Find("p", "equal", "brand");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found.front().extraFields, item.extraFields);
}

// Which error a bad call reports, and which providers are left in the table afterwards.
TEST(AnalyserMatchesSettingsTest, BadItemsFail) {
  struct Case {
    const char* provider;
    const char* check;
    const char* type;
    std::string value;
    const char* error;
    size_t providersLeft;  // an empty provider made by the call stays
    std::string probe;     // what the provider left would hold had the call stored the item
  };
  // The first row leaves name, check and type empty and gets the name error, so that check comes
  // first. Errors up to an unknown type leave no provider; bad encodings, long keys and wrong hash
  // sizes are found after the provider is made, so it stays behind, empty.
  const Case cases[] = {
      {"", "", "", "a", "Data provider cannot to be an empty name", 0, ""},
      {"p", "", "", "a", "'Check' parameter cannot to be empty", 0, ""},
      {"p", "equal", "", "a", "Type cannot to be empty", 0, ""},
      {"p", "equal", "Base65", "a", "DataType::FromString, val=Base65", 0, ""},
      {"p", "equal", "hex", "414", "Odd length: 3", 1, "A"},
      {"p", "equal", "hex", "4g", "Invalid hex digit: 103", 1, "@"},
      {"p", "equal", "base64", "YW Jj", "attempt to decode a value not in base64 char set", 1,
       "ab"},
      {"p", "equal", "string", std::string(65535, 'a'), "Key is too long.", 1,
       std::string(65535, 'a')},
      {"p", "include", "string", std::string(65535, 'a'), "Key is too long.", 1,
       std::string(65535, 'a')},
      {"trusted_domains", "domainL2", "string", std::string(65535, 'a'), "Key is too long.", 1,
       std::string(65535, 'a')},
      {"html_hashes", "equal", "binary", "abc", "Incorrect hash size: 3", 1, kHash},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    Fixture fixture;
    const Item item = MakeItem(c.value);
    EXPECT_EQ(ErrorOf([&] { fixture.settings.AddItem(c.provider, c.check, c.type, item); }),
              c.error);
    ASSERT_EQ(fixture.Providers().size(), c.providersLeft);
    // The probe looks for a half-done store: "414" could have left 0x41, which is "A", and "4g"
    // could have left 0x40, which is "@".
    if (c.providersLeft != 0) {
      EXPECT_TRUE(fixture.Find(c.provider, c.check, c.probe).empty());
    }
  }
}

TEST(AnalyserMatchesSettingsTest, LongestStoredKey) {
  Fixture fixture;
  // One byte less than the 65535 that BadItemsFail sees refused, so the two tests hold the limit
  // from both sides.
  const std::string longest(65534, 'a');
  fixture.settings.AddItem("p", "equal", "string", MakeItem(longest));
  EXPECT_EQ(fixture.Find("p", "equal", longest).size(), 1u);
}

// A missing provider is only traced, while a missing value in an existing provider is an error.
TEST(AnalyserMatchesSettingsTest, UpdateItem) {
  Fixture fixture;
  fixture.settings.UpdateItem("X", "equal", "string", MakeItem("a"));
  EXPECT_TRUE(fixture.Providers().empty()) << "no provider is made for an update";
  // The call said "X" but the message says "x": the folded name is traced.
  EXPECT_EQ(fixture.tracer->Lines(),
            (std::vector<TracedLine>{{700,
                                      "Item was not updated, because value is not exists. data "
                                      "provider: x, check type : equal"}}));

  fixture.settings.AddItem("x", "equal", "string", MakeItem("a"));
  EXPECT_EQ(ErrorOf([&] { fixture.settings.UpdateItem("x", "equal", "string", MakeItem("b")); }),
            "Cannot update: item is not exists: b");
  // The value "b" is missing here too, so this shows that the type is checked before the value is
  // looked up.
  EXPECT_EQ(ErrorOf([&] { fixture.settings.UpdateItem("x", "equal", "", MakeItem("b")); }),
            "Type cannot to be empty");

  // The updated value is decoded before the provider looks it up.
  fixture.settings.UpdateItem("X", "equal", "base64", MakeItem("IGEg", true));  // " a "
  const std::list<Item> found = fixture.Find("x", "equal", "a");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_TRUE(found.front().silent);
  // Still the one line from the first update: neither the two errors nor the successful update
  // traces anything.
  EXPECT_EQ(fixture.tracer->Lines().size(), 1u);

  // Without a tracer, the path that would report a missing provider must still run through
  // quietly.
  AnalyserMatchesSettings untraced;
  untraced.UpdateItem("x", "equal", "string", MakeItem("a"));
  EXPECT_TRUE(untraced.GetProviders()->empty());
}

// Filling the digest with one byte makes the expected key easy to write: 0xab gives "ab" repeated
// 32 times.
compiler::TemplateInfo TemplateNamed(std::string name, uint8_t digestByte) {
  compiler::TemplateInfo info;
  info.name = std::move(name);
  info.structureDigest.fill(digestByte);
  return info;
}

TEST(AnalyserMatchesSettingsTest, TemplatesAreFiledByStructureDigestInAddOrder) {
  Fixture fixture;
  compiler::TemplateInfo empty = TemplateNamed("", 1);
  EXPECT_EQ(ErrorOf([&] { fixture.settings.AddTemplate(empty); }),
            "'Name' parameter cannot to be empty");
  // The refused template leaves no key behind.
  EXPECT_TRUE(fixture.settings.GetTemplates()->empty());

  // "b" and "a" share a digest and are added in that order with "c" between them, so the expected
  // "b", "a" shows the order of adding, not a sort by name.
  for (const auto& [name, digestByte] :
       std::vector<std::pair<std::string, uint8_t>>{{"b", 0xab}, {"c", 0x01}, {"a", 0xab}}) {
    compiler::TemplateInfo info = TemplateNamed(name, digestByte);
    fixture.settings.AddTemplate(info);
  }
  const TemplateTable& table = *fixture.settings.GetTemplates();
  ASSERT_EQ(table.size(), 2u);
  std::vector<std::string> names;
  for (const auto& added : table.at(utils::ToHex(std::string(32, '\xab')))) {
    names.push_back(added->GetName());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(table.at(utils::ToHex(std::string(32, '\x01'))).front()->GetName(), "c");
}

TEST(AnalyserMatchesSettingsTest, MapEntriesFeedTheFuzzyProvidersNormalizers) {
  Fixture fixture;
  // Map names are compared exactly: this entry is skipped with a trace, and the same entry under
  // "lowercase" is taken.
  fixture.settings.AddMapEntry("Lowercase", {"W", "w"});
  EXPECT_EQ(fixture.tracer->Lines(),
            (std::vector<TracedLine>{{500, "Skipping unknown map with name 'Lowercase'"}}));

  // Max errors 0: only what the maps make equal is found.
  fixture.settings.AddMapEntry("lowercase", {"W", "w"});
  fixture.settings.AddItem("brands", "include", "string", FuzzyItem("Wallet", "0"));
  // The Cyrillic letter has no mapping yet, and with 0 errors allowed one differing letter is
  // enough to miss.
  EXPECT_EQ(fixture.Find("brands", "include", "my w\xd0\xb0llet").size(), 0u);
  // Maps loaded after the provider was made reach it: the normalisers are shared.
  fixture.settings.AddMapEntry("unspoofing", {"\xd0\xb0", "a"});  // Cyrillic a
  // Both maps are needed for this text: W becomes w, and the Cyrillic letter becomes a Latin a.
  const std::list<Item> found = fixture.Find("brands", "include", "my W\xd0\xb0llet");
  ASSERT_EQ(found.size(), 1u);
  // The item comes back with its value as added, not in its normalised form.
  EXPECT_EQ(found.front().value, "Wallet");
  EXPECT_EQ(fixture.tracer->Lines().size(), 1u);
}

TEST(AnalyserMatchesSettingsTest, DecodeBase64) {
  struct Case {
    const char* text;
    std::string bytes;
  };
  // Padding is optional. "YQ" is 24 and 16, or 011000 010000: the first eight bits are 0x61 and
  // the other four are dropped. An "=" inside the text counts as six zero bits, so "Y=Jj" is 24,
  // 0, 9, 35 and gives 60 02 63.
  const Case cases[] = {
      {"YQ", "a"},
      {"YWI", "ab"},
      {"YWJj", "abc"},
      {"YQ==", "a"},
      {"YWJjZA", "abcd"},
      {"YWJjZGU=", "abcde"},
      {"Y=Jj", "\x60\x02\x63"},
      {"+/+/", "\xfb\xff\xbf"},
      {"", ""},
      {"==", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AnalyserMatchesSettings::DecodeBase64(c.text), c.bytes) << c.text;
  }
  // One character beyond the groups of four carries 6 bits, too few for a byte, so "Y" and "YWJjY"
  // fail, as does "Y===" with its padding set aside. The others hold a character outside the
  // alphabet: white space, "-" or a byte above 127.
  for (const char* bad : {"Y", "YWJjY", "Y===", "YW\nJj", "YW Jj", "YW-J", "\xffYWJ"}) {
    EXPECT_THROW(AnalyserMatchesSettings::DecodeBase64(bad),
                 boost::archive::iterators::dataflow_exception)
        << bad;
  }
}

}  // namespace
}  // namespace analysis
}  // namespace phishing
