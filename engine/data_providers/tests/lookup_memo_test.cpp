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

// The forms with the hash given answer as those that hash the text; a change of any one byte
// (in each lane of the hash and in its last bytes) makes the text another.
TEST(LookupMemoTest, TheGivenHashKnowsTheTextAsItsBytesDo) {
  LookupMemo memo;
  const int owner = 0;
  std::string text(LookupMemo::kMinBytes + 45, 'a');
  const uint64_t hash = LookupMemo::HashOf(text);
  memo.Store(&owner, text, hash, {7});
  ASSERT_NE(memo.Find(&owner, text), nullptr);
  EXPECT_EQ(*memo.Find(&owner, text), std::vector<uint32_t>{7});
  EXPECT_EQ(memo.Find(&owner, text, hash), memo.Find(&owner, text));
  memo.Store(&owner, std::string_view(text).substr(1), {8});
  EXPECT_EQ(
      *memo.Find(&owner, std::string_view(text).substr(1), LookupMemo::HashOf(text.substr(1))),
      std::vector<uint32_t>{8});
  for (size_t at = 0; at < text.size(); ++at) {
    text[at] = 'b';
    ASSERT_NE(LookupMemo::HashOf(text), hash) << at;
    ASSERT_EQ(memo.Find(&owner, text), nullptr) << at;
    text[at] = 'a';
  }
}

// The hash reads every byte whatever the size: each of the 64-byte steps, the 16-byte steps and
// the last bytes; texts of zeros that differ in size only differ in hash, and equal bytes
// elsewhere hash alike.
TEST(LookupMemoTest, TheHashReadsEveryByteOfEverySize) {
  for (size_t size = LookupMemo::kMinBytes; size <= LookupMemo::kMinBytes + 80; ++size) {
    std::string text(size, '\0');
    const uint64_t hash = LookupMemo::HashOf(text);
    EXPECT_EQ(LookupMemo::HashOf(std::string(text)), hash);
    EXPECT_NE(LookupMemo::HashOf(std::string_view(text).substr(1)), hash) << size;
    for (size_t at = 0; at < size; ++at) {
      text[at] = '\x80';
      ASSERT_NE(LookupMemo::HashOf(text), hash) << size << " " << at;
      text[at] = '\0';
    }
  }
}

}  // namespace
}  // namespace phishing
