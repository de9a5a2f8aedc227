/*
 * Checks how providers are registered under a pair of name and check, and how they are reached
 * again. EmplaceDataProvider puts them into a DataProviderMap, and DataProvidersImpl, which shares
 * ownership of that map, looks them up and answers a miss with an empty provider instead of a null
 * pointer. A small tagged provider stands in for the real classes where only the identity of the
 * answer matters. The later tests run the real classes to compare Find with FindWithResources
 * given no resources, and check that a session keeps one regex context for its searches.
 */
#include "engine/data_providers/data_providers.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/data_providers/count.h"
#include "engine/data_providers/data_provider_map.h"
#include "engine/data_providers/domains.h"
#include "engine/data_providers/hashes.h"
#include "engine/data_providers/null_data_provider.h"
#include "engine/data_providers/session_resources.h"
#include "engine/data_providers/strings.h"
#include "utils/regex/regex.h"

namespace phishing {
namespace {

using Item = IDataProvider::Item;

// Answers every text with one item carrying its tag; counts the instances alive.
class TaggedProvider : public IDataProvider {
 public:
  // The counter is shared by all instances, derived ones included, and lives as long as the test
  // program. A test must therefore compare it with a value taken beforehand, not with zero.
  explicit TaggedProvider(std::string tag) : m_tag(std::move(tag)) { ++alive; }
  ~TaggedProvider() override { --alive; }
  void Add(const Item&) override {}
  void Update(const Item&) override {}
  // Appends to the list and leaves what is already there, whatever the text.
  bool Find(std::string_view, uint32_t, std::list<Item>& out) const override {
    out.push_back(Item{m_tag, false, {}});
    return true;
  }
  static int alive;

 private:
  std::string m_tag;
};
int TaggedProvider::alive = 0;

// A second type with a tag of its own, so that a test can tell which class ended up in the map. It
// is counted in alive through its base.
class OtherProvider : public TaggedProvider {
 public:
  OtherProvider() : TaggedProvider("other") {}
};

std::string FoundTag(const std::shared_ptr<IDataProvider>& provider) {
  // The list starts empty, so the front item is the one this lookup added. An empty result stands
  // for a provider that found nothing.
  std::list<Item> out;
  if (!provider->Find("any", 0, out)) return "";
  return out.front().value;
}

class DirectoryTest : public ::testing::Test {
 protected:
  DirectoryTest() : map(std::make_shared<DataProviderMap>()), directory(map) {
    // The arguments after the key go to the provider's constructor, here the tag.
    EmplaceDataProvider<TaggedProvider>(*map, {"trusted_domains", "domainL2"}, "domains");
    EmplaceDataProvider<TaggedProvider>(*map, {"substrings", "equal"}, "strings");
    // Keys whose texts would meet if they were joined.
    EmplaceDataProvider<TaggedProvider>(*map, {"ab", "c"}, "ab/c");
    EmplaceDataProvider<TaggedProvider>(*map, {"a", "bc"}, "a/bc");
  }
  // Declared before the directory because members are initialised in this order and the directory
  // is built from the map.
  std::shared_ptr<DataProviderMap> map;
  DataProvidersImpl directory;
};

TEST_F(DirectoryTest, ExactKeysOnly) {
  const struct {
    const char* name;
    const char* check;
    const char* tag;  // empty: the empty provider
  } cases[] = {
      {"trusted_domains", "domainL2", "domains"},
      {"substrings", "equal", "strings"},
      {"ab", "c", "ab/c"},
      {"a", "bc", "a/bc"},
      {"TRUSTED_DOMAINS", "domainL2", ""},
      {"substrings", "Equal", ""},
      {"substrings ", "equal", ""},
      {"trusted_domains", "domainl2", ""},
      {"substrings", "include", ""},
      {"", "", ""},
  };
  // Name and check are compared byte for byte: another case or a trailing blank is a miss. The
  // pointer is asserted first because FoundTag dereferences it.
  for (const auto& c : cases) {
    const std::shared_ptr<IDataProvider> provider = directory.GetProvider(c.name, c.check);
    ASSERT_NE(provider, nullptr) << c.name << "/" << c.check;
    EXPECT_EQ(FoundTag(provider), c.tag) << c.name << "/" << c.check;
  }
}

TEST_F(DirectoryTest, EveryMissIsAFreshEmptyProviderThatIsNotStored) {
  const std::shared_ptr<IDataProvider> first = directory.GetProvider("unknown", "equal");
  const std::shared_ptr<IDataProvider> second = directory.GetProvider("unknown", "equal");
  // Both pointers are still held, so the two objects cannot share an address by reuse of freed
  // memory.
  EXPECT_NE(first, second);
  EXPECT_EQ(map->size(), 4u);

  // Items given to an empty provider go nowhere.
  first->Add(Item{"x", true, {}});
  first->Update(Item{"x", false, {}});
  for (const auto& provider : {first, second}) {
    // The list is filled beforehand to show that a miss neither clears it nor adds to it.
    std::list<Item> out{Item{"kept", false, {}}};
    EXPECT_FALSE(provider->Find("x", 0, out));
    EXPECT_FALSE(provider->FindWithResources("x", nullptr, 1, out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out.front().value, "kept");
  }
  EXPECT_EQ(map->size(), 4u);
}

TEST_F(DirectoryTest, DirectoriesShareTheMap) {
  // A provider entered after the directory was made is seen through it, and the map lives on
  // with the directory.
  EmplaceDataProvider<TaggedProvider>(*map, {"late", "count"}, "late");
  EXPECT_EQ(FoundTag(directory.GetProvider("late", "count")), "late");
  // Only the fixture's reference is dropped. The lookup that follows works because the directory
  // holds its own shared pointer; with a bare reference it would read a destroyed map.
  map.reset();
  EXPECT_EQ(FoundTag(directory.GetProvider("late", "count")), "late");
}

TEST(DirectoryWithoutMapTest, AnswersEmptyProviders) {
  // A null map is a valid argument and behaves like a map without entries.
  DataProvidersImpl directory(nullptr);
  const std::shared_ptr<IDataProvider> provider = directory.GetProvider("a", "equal");
  ASSERT_NE(provider, nullptr);
  EXPECT_EQ(FoundTag(provider), "");
}

TEST(EmplaceDataProviderTest, TheStoredProviderWins) {
  DataProviderMap map;
  const int before = TaggedProvider::alive;
  const std::shared_ptr<IDataProvider> first =
      EmplaceDataProvider<data_providers::Strings>(map, {"substrings", "equal"});
  // This item marks the first provider: if the second call had replaced it, the lookup of the same
  // text further down would fail.
  first->Add(Item{"kept", false, {}});
  const std::shared_ptr<IDataProvider> second =
      EmplaceDataProvider<OtherProvider>(map, {"substrings", "equal"});
  EXPECT_EQ(second, first);
  EXPECT_NE(std::dynamic_pointer_cast<data_providers::Strings>(second), nullptr);
  // FoundTag asks for a text that was never added, so Strings finds nothing; OtherProvider would
  // have given its tag.
  EXPECT_EQ(FoundTag(second), "");  // the Strings provider answers, not the other class
  std::list<Item> out;
  EXPECT_TRUE(second->Find("kept", 0, out));
  EXPECT_EQ(map.size(), 1u);
  EXPECT_EQ(TaggedProvider::alive, before);  // the second one was released at once

  // Another check under the same name is another key.
  const std::shared_ptr<IDataProvider> third =
      EmplaceDataProvider<OtherProvider>(map, {"substrings", "include"});
  EXPECT_NE(third, first);
  EXPECT_EQ(FoundTag(third), "other");
  EXPECT_EQ(TaggedProvider::alive, before + 1);
}

// Without resources a session's lookup is the plain lookup, for every class that has no use for
// them; each class made under its key as the matcher settings make it.
TEST(FindWithResourcesTest, NullResourcesGiveTheResultOfFind) {
  using Emplace = std::function<std::shared_ptr<IDataProvider>(DataProviderMap&)>;
  // The two digests are of equal length and differ only in their last byte, which is a NUL in the
  // second. A comparison that stopped early or ignored the NUL would confuse them.
  const std::string digest(32, '\x11');
  const std::string otherDigest = std::string(31, '\x11') + '\0';
  const struct {
    const char* name;
    Emplace emplace;
    std::vector<std::string> values;
    std::vector<std::string> texts;
  } cases[] = {
      {"null",
       [](DataProviderMap& map) {
         return EmplaceDataProvider<data_providers::NullDataProvider>(map, {"null", "equal"});
       },
       {"a"},
       {"a", "b"}},
      {"strings",
       [](DataProviderMap& map) {
         return EmplaceDataProvider<data_providers::Strings>(map, {"substrings", "equal"});
       },
       {"a", "", "bc"},
       {"a", "", "bc", "b", "A"}},
      {"domains",
       [](DataProviderMap& map) {
         return EmplaceDataProvider<data_providers::Domains>(map, {"trusted_domains", "domainL2"});
       },
       {"example.com", "co.uk", "x"},
       {"example.com", "co.uk", "a.co.uk", "x", "moc.elpmaxe", ""}},
      {"hashes",
       [](DataProviderMap& map) {
         return EmplaceDataProvider<data_providers::Hashes>(map, {"html_hashes", "equal"});
       },
       {digest},
       {digest, otherDigest}},
      {"count",
       [](DataProviderMap& map) {
         return EmplaceDataProvider<data_providers::Count>(map, {"links", "count"});
       },
       {"3;10", "5", "5;inf"},
       {"4", "5", "11", "2", "-1"}},
  };
  for (const auto& c : cases) {
    DataProviderMap map;
    const std::shared_ptr<IDataProvider> provider = c.emplace(map);
    ASSERT_EQ(map.size(), 1u);
    ASSERT_EQ(map.begin()->second, provider);
    ExtraFieldList fields;
    fields[ExtraFieldID::organizations] = {"org"};
    // Values of one character are silent, the others are not, so a case such as strings, with "a"
    // and "bc", holds both kinds.
    for (const std::string& value : c.values) provider->Add(Item{value, value.size() == 1, fields});
    for (const std::string& text : c.texts) {
      for (uint32_t firstMatchOnly : {0u, 1u}) {
        // Both lists start with the same item, so the comparison also covers what a lookup does to
        // earlier contents.
        std::list<Item> plain{Item{"first", false, {}}};
        std::list<Item> session = plain;
        const bool found = provider->Find(text, firstMatchOnly, plain);
        EXPECT_EQ(provider->FindWithResources(text, nullptr, firstMatchOnly, session), found)
            << c.name << ": " << text;
        // The sizes must agree before the loop, which moves both iterators but checks only the end
        // of plain. Items are compared in order.
        ASSERT_EQ(session.size(), plain.size()) << c.name << ": " << text;
        for (auto p = plain.begin(), s = session.begin(); p != plain.end(); ++p, ++s) {
          EXPECT_EQ(s->value, p->value);
          EXPECT_EQ(s->silent, p->silent);
          EXPECT_EQ(s->extraFields, p->extraFields);
        }
      }
    }
  }
}

TEST(SessionResourcesTest, OneContextForTheWholeSession) {
  const auto resources = std::make_shared<SessionResources>();
  // The context is taken through a const view, yet it can be changed: the searches below pass it
  // on as their working memory.
  const ISessionResources* view = resources.get();
  utils::regex::pcre2::IRegexContext* context = view->GetRegexContext();
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(view->GetRegexContext(), context);
  EXPECT_NE(context->GetMatchData(), nullptr);
  EXPECT_NE(context->GetMatchContext(), nullptr);

  // Searches of one session reuse the context; another session has its own.
  const auto regex = utils::regex::pcre2::CompileRulePattern(".*log.?in.*", true);
  EXPECT_TRUE(regex.Search("please login", context));
  // A miss between two hits shows that no match data of the search before is mistaken for a new
  // result. The optional character in the pattern is absent in login and is the blank in log in.
  EXPECT_FALSE(regex.Search("nothing here", context));
  EXPECT_TRUE(regex.Search("log in", context));
  // Both sessions are alive at this point, so different addresses do mean different contexts.
  SessionResources other;
  EXPECT_NE(other.GetRegexContext(), context);
}

}  // namespace
}  // namespace phishing
