#include "engine/data_providers/fuzzy_search/fuzzy_searcher.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "engine/data_providers/fuzzy_search/distance_calculator.h"

namespace {

using utils::fuzzysearch::FuzzySearcher;
using utils::fuzzysearch::MakeDamerauLevenshteinDistanceCalculator;

constexpr size_t kNone = std::numeric_limits<size_t>::max();

FuzzySearcher MakeSearcher(std::u32string pattern) {
  return FuzzySearcher(std::move(pattern), MakeDamerauLevenshteinDistanceCalculator());
}

size_t Distance(std::u32string_view a, std::u32string_view b) {
  return MakeDamerauLevenshteinDistanceCalculator()->Distance(a, b);
}

TEST(DamerauLevenshteinDistance, Table) {
  struct Case {
    std::u32string a;
    std::u32string b;
    size_t expected;
  };
  const Case cases[] = {
      {U"ab", U"ba", 1},
      {U"abc", U"ca", 3},  // a transposed pair is not edited again
      {U"ca", U"abc", 3},
      {U"kitten", U"sitting", 3},
      {U"", U"abc", 3},
      {U"abc", U"", 3},
      {U"", U"", 0},
      {U"wallet", U"wallet", 0},
      {U"wallet", U"wa1let", 1},
      {U"wallet", U"wxallet", 1},
      {U"abcdef", U"badcfe", 3},
      {U"abcdef", U"abxxcdef", 2},
      {U"\U0001F600a", U"a\U0001F600", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Distance(c.a, c.b), c.expected)
        << std::string(c.a.begin(), c.a.end()) << " / " << std::string(c.b.begin(), c.b.end());
  }
}

TEST(DamerauLevenshteinDistance, BoundsOnRandomTexts) {
  std::mt19937 random(5);
  auto randomText = [&random] {
    std::u32string text(random() % 12, U'a');
    for (char32_t& c : text) c = U'a' + random() % 3;
    return text;
  };
  for (int i = 0; i < 2000; ++i) {
    const std::u32string a = randomText();
    const std::u32string b = randomText();
    const size_t d = Distance(a, b);
    const size_t shorter = std::min(a.size(), b.size());
    const size_t longer = std::max(a.size(), b.size());
    EXPECT_GE(d, longer - shorter);
    EXPECT_LE(d, longer);
    EXPECT_EQ(d, Distance(b, a));
    EXPECT_EQ(Distance(a, a), 0u);
  }
}

TEST(FuzzySearcher, Table) {
  struct Case {
    std::u32string pattern;
    uint64_t maxErrors;
    std::u32string text;
    size_t start;  // kNone: nothing found
    size_t length;
  };
  const uint64_t negativeOne = static_cast<uint64_t>(int64_t{-1});
  const Case cases[] = {
      // Runs 'e', 'wa' and 'let': the windows before the last run are too short.
      {U"wallet", 1, U"open your wa1let now", 10, 6},
      {U"wallet", 1, U"wxallet", 0, 7},
      {U"abcdef", 2, U"abxxcdef", 0, 8},
      {U"abcdef", 1, U"abxxcdef", kNone, 0},  // the gap alone exceeds the budget
      {U"ab", 1, U"ba", 0, 2},                // the swapped pair is a run of its own
      {U"wallet", 1, U"my walle", 3, 5},      // cut off by the end of the text
      {U"wallet", 1, U"my wallex", 3, 5},
      {U"wallet", 1, U"wa-llet", 0, 7},
      {U"wallet", 1, U"walelt", 0, 6},
      {U"wallet", 1, U"wlaelt", kNone, 0},  // two transpositions
      {U"wallet", 2, U"wlaelt", 0, 6},
      // A budget of the pattern's length or more would accept anything.
      {U"wallet", 6, U"wallet", kNone, 0},
      {U"wallet", 7, U"wallet", kNone, 0},
      {U"wallet", negativeOne, U"wallet", kNone, 0},
      {U"", 0, U"wallet", kNone, 0},
      // Without a budget only exact occurrences.
      {U"wallet", 0, U"my wallet", 3, 6},
      {U"wallet", 0, U"my wa1let", kNone, 0},
      {U"wallet", 0, U"wallewallet", 5, 6},
      {U"wallet", 1, U"", kNone, 0},
      {U"wallet", 1, U"xyz 123", kNone, 0},
      {U"\U0001F600ab", 1, U"x\U0001F600b", 1, 2},
  };
  for (const Case& c : cases) {
    const FuzzySearcher searcher = MakeSearcher(c.pattern);
    const std::u32string_view found = searcher.Search(c.text, c.maxErrors);
    const std::string label = std::string(c.pattern.begin(), c.pattern.end()) + " in " +
                              std::string(c.text.begin(), c.text.end()) + " with " +
                              std::to_string(c.maxErrors);
    if (c.start == kNone) {
      EXPECT_TRUE(found.empty()) << label;
    } else {
      ASSERT_FALSE(found.empty()) << label;
      EXPECT_EQ(found.data() - c.text.data(), static_cast<ptrdiff_t>(c.start)) << label;
      EXPECT_EQ(found.size(), c.length) << label;
    }
  }
}

TEST(FuzzySearcher, SearchesRepeatedlyWithTheSameResult) {
  const FuzzySearcher searcher = MakeSearcher(U"account");
  const std::u32string text = U"verify your acc0unt today";
  const std::u32string_view first = searcher.Search(text, 1);
  ASSERT_EQ(first, U"acc0unt");
  EXPECT_EQ(searcher.Search(text, 1).data(), first.data());
  EXPECT_TRUE(searcher.Search(text, 0).empty());
}

// Whatever the filter lets through, a returned window lies inside the text and is within the
// budget.
TEST(FuzzySearcher, FoundWindowsLieInsideTheTextWithinTheBudget) {
  std::mt19937 random(17);
  auto randomText = [&random](size_t maxLength) {
    std::u32string text(random() % (maxLength + 1), U'a');
    for (char32_t& c : text) c = U'a' + random() % 4;
    return text;
  };
  size_t foundCount = 0;
  for (int i = 0; i < 3000; ++i) {
    std::u32string pattern = randomText(8);
    const FuzzySearcher searcher = MakeSearcher(pattern);
    const std::u32string text = randomText(40);
    const uint64_t maxErrors = random() % 4;
    const std::u32string_view found = searcher.Search(text, maxErrors);
    if (found.empty()) continue;
    ++foundCount;
    ASSERT_GE(found.data(), text.data());
    ASSERT_LE(found.data() + found.size(), text.data() + text.size());
    ASSERT_LE(Distance(pattern, found), maxErrors);
    ASSERT_LT(maxErrors, pattern.size());
  }
  EXPECT_GT(foundCount, 100u);
}

}  // namespace
