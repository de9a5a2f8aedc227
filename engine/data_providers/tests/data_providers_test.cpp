#include "engine/data_providers/data_providers.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <utility>

#include "engine/data_providers/data_provider_map.h"
#include "engine/data_providers/null_data_provider.h"
#include "engine/data_providers/session_resources.h"
#include "utils/regex/regex.h"

namespace phishing {
namespace {

using Item = IDataProvider::Item;

// Answers every text with one item carrying its tag; counts the instances alive.
class TaggedProvider : public IDataProvider {
 public:
  explicit TaggedProvider(std::string tag) : m_tag(std::move(tag)) { ++alive; }
  ~TaggedProvider() override { --alive; }
  void Add(const Item&) override {}
  void Update(const Item&) override {}
  bool Find(std::string_view, uint32_t, std::list<Item>& out) const override {
    out.push_back(Item{m_tag, false, {}});
    return true;
  }
  static int alive;

 private:
  std::string m_tag;
};
int TaggedProvider::alive = 0;

class OtherProvider : public TaggedProvider {
 public:
  OtherProvider() : TaggedProvider("other") {}
};

std::string FoundTag(const std::shared_ptr<IDataProvider>& provider) {
  std::list<Item> out;
  if (!provider->Find("any", 0, out)) return "";
  return out.front().value;
}

class DirectoryTest : public ::testing::Test {
 protected:
  DirectoryTest() : map(std::make_shared<DataProviderMap>()), directory(map) {
    EmplaceDataProvider<TaggedProvider>(*map, {"trusted_domains", "domainL2"}, "domains");
    EmplaceDataProvider<TaggedProvider>(*map, {"substrings", "equal"}, "strings");
    // Keys whose texts would meet if they were joined.
    EmplaceDataProvider<TaggedProvider>(*map, {"ab", "c"}, "ab/c");
    EmplaceDataProvider<TaggedProvider>(*map, {"a", "bc"}, "a/bc");
  }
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
  for (const auto& c : cases) {
    const std::shared_ptr<IDataProvider> provider = directory.GetProvider(c.name, c.check);
    ASSERT_NE(provider, nullptr) << c.name << "/" << c.check;
    EXPECT_EQ(FoundTag(provider), c.tag) << c.name << "/" << c.check;
  }
}

TEST_F(DirectoryTest, EveryMissIsAFreshEmptyProviderThatIsNotStored) {
  const std::shared_ptr<IDataProvider> first = directory.GetProvider("unknown", "equal");
  const std::shared_ptr<IDataProvider> second = directory.GetProvider("unknown", "equal");
  EXPECT_NE(first, second);
  EXPECT_EQ(map->size(), 4u);

  // Items given to an empty provider go nowhere.
  first->Add(Item{"x", true, {}});
  first->Update(Item{"x", false, {}});
  for (const auto& provider : {first, second}) {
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
  map.reset();
  EXPECT_EQ(FoundTag(directory.GetProvider("late", "count")), "late");
}

TEST(DirectoryWithoutMapTest, AnswersEmptyProviders) {
  DataProvidersImpl directory(nullptr);
  const std::shared_ptr<IDataProvider> provider = directory.GetProvider("a", "equal");
  ASSERT_NE(provider, nullptr);
  EXPECT_EQ(FoundTag(provider), "");
}

TEST(EmplaceDataProviderTest, TheStoredProviderWins) {
  DataProviderMap map;
  const int before = TaggedProvider::alive;
  const std::shared_ptr<IDataProvider> first =
      EmplaceDataProvider<TaggedProvider>(map, {"substrings", "equal"}, "first");
  const std::shared_ptr<IDataProvider> second =
      EmplaceDataProvider<OtherProvider>(map, {"substrings", "equal"});
  EXPECT_EQ(second, first);
  EXPECT_EQ(FoundTag(second), "first");
  EXPECT_EQ(map.size(), 1u);
  EXPECT_EQ(TaggedProvider::alive, before + 1);  // the second one was released at once

  // Another check under the same name is another key.
  const std::shared_ptr<IDataProvider> third =
      EmplaceDataProvider<OtherProvider>(map, {"substrings", "include"});
  EXPECT_NE(third, first);
  EXPECT_EQ(FoundTag(third), "other");
}

TEST(SessionResourcesTest, OneContextForTheWholeSession) {
  const auto resources = std::make_shared<SessionResources>();
  const ISessionResources* view = resources.get();
  utils::regex::pcre2::IRegexContext* context = view->GetRegexContext();
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(view->GetRegexContext(), context);
  EXPECT_NE(context->GetMatchData(), nullptr);
  EXPECT_NE(context->GetMatchContext(), nullptr);

  // Searches of one session reuse the context; another session has its own.
  const auto regex = utils::regex::pcre2::CompileRulePattern(".*log.?in.*", true);
  EXPECT_TRUE(regex.Search("please login", context));
  EXPECT_FALSE(regex.Search("nothing here", context));
  EXPECT_TRUE(regex.Search("log in", context));
  SessionResources other;
  EXPECT_NE(other.GetRegexContext(), context);
}

}  // namespace
}  // namespace phishing
