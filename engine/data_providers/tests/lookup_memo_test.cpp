#include "engine/data_providers/lookup_memo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace phishing {
namespace {

TEST(LookupMemoTest, KnowsATextByOwnerAddressSizeAndBytes) {
  LookupMemo memo;
  const int owner = 0;
  const int other = 0;
  std::string text(LookupMemo::kMinBytes, 'a');
  memo.Store(&owner, text, {3, 5});
  ASSERT_NE(memo.Find(&owner, text), nullptr);
  EXPECT_EQ(*memo.Find(&owner, text), (std::vector<uint32_t>{3, 5}));
  EXPECT_EQ(memo.Find(&other, text), nullptr);
  const std::string copy = text;  // equal bytes elsewhere
  EXPECT_EQ(memo.Find(&owner, copy), nullptr);
  EXPECT_EQ(memo.Find(&owner, std::string_view(text).substr(1)), nullptr);
  text[700] = 'b';  // same place and size, other bytes
  EXPECT_EQ(memo.Find(&owner, text), nullptr);
  text[700] = 'a';
  EXPECT_NE(memo.Find(&owner, text), nullptr);
  memo.Clear();
  EXPECT_EQ(memo.Find(&owner, text), nullptr);

  const std::string shortText(LookupMemo::kMinBytes - 1, 'a');
  memo.Store(&owner, shortText, {1});
  EXPECT_EQ(memo.Find(&owner, shortText), nullptr);
}

// A page of many long texts: each slice of one buffer is its own text, found with its own answer.
TEST(LookupMemoTest, KeepsEveryTextOfAPageApart) {
  LookupMemo memo;
  const int owner = 0;
  const int other = 0;
  const std::string page(4 * LookupMemo::kMinBytes, 'x');
  const std::string_view all(page);
  constexpr uint32_t kTexts = 3000;
  for (uint32_t i = 0; i < kTexts; ++i) {
    memo.Store(&owner, all.substr(i % 1000, LookupMemo::kMinBytes + i / 1000), {i});
  }
  for (uint32_t i = 0; i < kTexts; ++i) {
    const std::string_view text = all.substr(i % 1000, LookupMemo::kMinBytes + i / 1000);
    ASSERT_NE(memo.Find(&owner, text), nullptr) << i;
    EXPECT_EQ(*memo.Find(&owner, text), (std::vector<uint32_t>{i}));
    EXPECT_EQ(memo.Find(&other, text), nullptr);
  }
}

}  // namespace
}  // namespace phishing
