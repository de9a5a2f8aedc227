/*
 * Checks how a feature record turns its items into reported keys: the name alone, or the name, a
 * dot and the first four SHA-256 bytes of the item's value as eight hex digits. Making a record
 * takes over the item list, while a clone shares that list with its original and reports the keys
 * under a new name.
 */
#include "engine/analysis/feature_info.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

namespace phishing {
namespace {

std::list<IDataProvider::Item> Items(std::initializer_list<const char*> values) {
  std::list<IDataProvider::Item> items;
  for (const char* value : values) {
    IDataProvider::Item item;
    item.value = value;
    items.push_back(item);
  }
  return items;
}

std::vector<std::string> Values(const IFeatureInfo& info) {
  std::vector<std::string> values;
  for (const auto& item : info.GetItems()) values.push_back(item.value);
  return values;
}

using Names = std::vector<std::string>;

TEST(FeatureInfoTest, ReportedNamesFollowTheKeysFlag) {
  struct Case {
    std::list<IDataProvider::Item> items;
    bool computeKeys;
    Names names;
  };
  // With keys off, the name is reported once however many items there are. With keys on, there is
  // one key per item and duplicates are kept, but without items the bare name remains.
  const Case cases[] = {
      {Items({"abc", "def"}), false, {"name"}},
      {Items({"abc", ""}), true, {"name.ba7816bf", "name.e3b0c442"}},
      {Items({}), true, {"name"}},
      {Items({"abc", "abc"}), true, {"name.ba7816bf", "name.ba7816bf"}},
  };
  for (const Case& c : cases) {
    // Works on a copy, as the case is const and its item count is needed afterwards.
    auto items = c.items;
    const auto info = MakeFeatureInfo("name", std::move(items), c.computeKeys);
    EXPECT_EQ(info->GetKeys(), c.names);
    EXPECT_EQ(info->GetName(), "name");
    EXPECT_EQ(info->GetItems().size(), c.items.size());
  }
}

TEST(FeatureInfoTest, MakeTakesTheItemsAndKeepsTheirOrderAndFlags) {
  auto items = Items({"b", "a"});
  items.front().silent = true;
  const auto info = MakeFeatureInfo("f", std::move(items), false);
  EXPECT_TRUE(items.empty());
  EXPECT_EQ(Values(*info), (std::vector<std::string>{"b", "a"}));
  EXPECT_TRUE(info->GetItems().front().silent);
  EXPECT_FALSE(info->GetItems().back().silent);
}

TEST(FeatureInfoTest, CloneSharesItemsAndKeysUnderItsOwnName) {
  const auto original = MakeFeatureInfo("orig", Items({"abc"}), true);
  const auto clone = original->CloneWithName("X");
  EXPECT_EQ(clone->GetName(), "X");
  EXPECT_EQ(clone->GetKeys(), Names{"X.ba7816bf"});
  EXPECT_EQ(original->GetKeys(), Names{"orig.ba7816bf"});
  // Equal addresses prove that the items are shared and not copied.
  EXPECT_EQ(&clone->GetItems(), &original->GetItems());
  // A clone of a clone carries only the newest name, not "X.Y".
  EXPECT_EQ(clone->CloneWithName("Y")->GetKeys(), Names{"Y.ba7816bf"});

  // The original is a temporary that is gone after this statement.
  const auto plain = MakeFeatureInfo("p", Items({"abc"}), false)->CloneWithName("Z");
  EXPECT_EQ(plain->GetKeys(), Names{"Z"});
}

TEST(FeatureInfoTest, ItemKeysAreTheFirstFourDigestBytes) {
  const auto items = Items({"abc", "", "kitten"});
  // The entry already there shows that keys are appended.
  std::vector<std::string> keys{"kept"};
  MakeItemKeys(items.begin(), items.end(), keys);
  // SHA-256("kitten") begins 58972659.
  EXPECT_EQ(keys, (std::vector<std::string>{"kept", "ba7816bf", "e3b0c442", "58972659"}));
}

}  // namespace
}  // namespace phishing
