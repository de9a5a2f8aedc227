/*
 * Checks the lookup function against a stub provider that gives a fixed answer and notes its
 * arguments. Found items reach the caller's list only after a true answer, and the function
 * returns true only if at least one of them is not silent. A provider that throws and a null
 * provider both leave the list as it was.
 */
#include "engine/analysis/find_in_data_provider.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/data_providers/session_resources.h"

namespace phishing {
namespace analysis {
namespace {

using Item = IDataProvider::Item;

Item MakeItem(const std::string& value, bool silent) {
  Item item;
  item.value = value;
  item.silent = silent;
  return item;
}

std::vector<std::string> Values(const std::list<Item>& items) {
  std::vector<std::string> values;
  // Silent items are marked, so "a(s)" is a silent "a" and "b" a loud one.
  for (const Item& item : items) values.push_back(item.value + (item.silent ? "(s)" : ""));
  return values;
}

// Answers a fixed result with fixed items and remembers what it was asked.
class StubProvider : public IDataProvider {
 public:
  StubProvider(bool answer, std::list<Item> items) : answer(answer), items(std::move(items)) {}

  void Add(const Item&) override {}
  void Update(const Item&) override {}
  bool Find(std::string_view, uint32_t, std::list<Item>&) const override {
    // Makes a test fail if the lookup goes through Find and so bypasses the session resources.
    throw std::logic_error("Find is not the session's lookup");
  }
  bool FindWithResources(std::string_view text, const ISessionResources* resources,
                         uint32_t firstMatchOnly, std::list<Item>& out) const override {
    // The arguments are noted before the possible throw, so they can be read after a failed lookup
    // too. The text is copied, because the view may not outlive the call.
    askedText = std::string(text);
    askedResources = resources;
    askedFirstMatchOnly = firstMatchOnly;
    if (fails) throw std::runtime_error("lookup failed");
    out.insert(out.end(), items.begin(), items.end());
    return answer;
  }

  bool answer;
  std::list<Item> items;
  bool fails = false;
  // Mutable, because the lookup that fills these fields is const.
  mutable std::string askedText;
  mutable const ISessionResources* askedResources = nullptr;
  // Starts at a value that no test passes, so a lookup that never happened cannot look like one
  // with 0 or 1.
  mutable uint32_t askedFirstMatchOnly = 7;
};

TEST(FindInDataProviderTest, OnlyANonSilentItemOfATrueAnswerCounts) {
  // `answer` is what the provider returns and `positive` what the function should return; they
  // differ when a true answer brings no items or only silent ones.
  struct Case {
    const char* what;
    bool answer;
    std::list<Item> items;
    bool positive;
    std::vector<std::string> out;  // after the item already there
  };
  const Case cases[] = {
      {"nothing found", false, {}, false, {"old"}},
      {"false answer with items moves nothing", false, {MakeItem("a", false)}, false, {"old"}},
      {"true answer without items", true, {}, false, {"old"}},
      {"only silent items are reported",
       true,
       {MakeItem("a", true), MakeItem("b", true)},
       false,
       {"old", "a(s)", "b(s)"}},
      {"one loud item among silent ones",
       true,
       {MakeItem("a", true), MakeItem("b", false)},
       true,
       {"old", "a(s)", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto provider = std::make_shared<StubProvider>(c.answer, c.items);
    // The list starts with an item so that the cases show appending: new items come after "old",
    // and nothing is cleared.
    std::list<Item> out{MakeItem("old", false)};
    const std::shared_ptr<IDataProvider> asProvider = provider;
    EXPECT_EQ(FindInDataProvider("key", asProvider, nullptr, out, 0, nullptr), c.positive);
    EXPECT_EQ(Values(out), c.out);
  }
}

TEST(FindInDataProviderTest, PassesKeyResourcesAndSearchArgument) {
  SessionResources resources;
  auto provider = std::make_shared<StubProvider>(true, std::list<Item>{MakeItem("v", false)});
  std::list<Item> out;
  // The length is given because the key has a NUL in the middle; passed on as a C string, it would
  // arrive as "a".
  const std::string key("a\0b", 3);
  const std::shared_ptr<IDataProvider> asProvider = provider;
  EXPECT_TRUE(FindInDataProvider(key, asProvider, &resources, out, 1, nullptr));
  EXPECT_EQ(provider->askedText, key);
  EXPECT_EQ(provider->askedResources, &resources);
  EXPECT_EQ(provider->askedFirstMatchOnly, 1u);
}

TEST(FindInDataProviderTest, AFailedLookupLeavesTheOutputAlone) {
  auto provider = std::make_shared<StubProvider>(true, std::list<Item>{MakeItem("v", false)});
  // The stub throws before it adds its item.
  provider->fails = true;
  std::list<Item> out{MakeItem("old", false)};
  const std::shared_ptr<IDataProvider> asProvider = provider;
  EXPECT_THROW(FindInDataProvider("key", asProvider, nullptr, out, 0, nullptr), std::runtime_error);
  EXPECT_EQ(Values(out), std::vector<std::string>{"old"});

  // A null provider counts as nothing found and is not an error.
  EXPECT_FALSE(FindInDataProvider("key", nullptr, nullptr, out, 0, nullptr));
  EXPECT_EQ(out.size(), 1u);
}

}  // namespace
}  // namespace analysis
}  // namespace phishing
