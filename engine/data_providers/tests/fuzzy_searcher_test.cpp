/*
 * Checks an edit distance in which swapping two neighbours costs one step, and a search that uses
 * it to find a misspelled pattern within a text. The distance is pinned by a table and by bounds
 * on random texts, and its WithinDistance shortcut must agree with the full calculation. The
 * search is pinned by a table and then compared with ReferenceSearch, a slow version of the same
 * algorithm written in this file. Results are views into the searched text, so start and length
 * can both be checked, and an empty view means nothing was found. The random tests use fixed seeds
 * and repeat the same inputs on each run.
 */
#include "engine/data_providers/fuzzy_search/fuzzy_searcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>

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
  // Without the restriction on swapped pairs, ca to abc would cost 2: swap to ac, then insert b.
  // Here it costs 3. Characters are whole code points, so swapping an emoji with a letter is one
  // step.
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
    // Each code point is narrowed to a char for the message only, so labels with an emoji come out
    // garbled while the comparison is unaffected.
    EXPECT_EQ(Distance(c.a, c.b), c.expected)
        << std::string(c.a.begin(), c.a.end()) << " / " << std::string(c.b.begin(), c.b.end());
  }
}

TEST(DamerauLevenshteinDistance, BoundsOnRandomTexts) {
  std::mt19937 random(5);
  auto randomText = [&random] {
    // Lengths run from 0 to 11 over three letters, so empty texts occur and repeated letters are
    // common.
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
    // Each step changes the length by at most one, which gives the lower bound. Replacing the
    // shorter text's characters and inserting the rest gives the upper one.
    EXPECT_GE(d, longer - shorter);
    EXPECT_LE(d, longer);
    EXPECT_EQ(d, Distance(b, a));
    EXPECT_EQ(Distance(a, a), 0u);
  }
}

TEST(DamerauLevenshteinDistance, WithinDistanceAgreesWithTheDistance) {
  std::mt19937 random(11);
  auto randomText = [&random] {
    std::u32string text(random() % 14, U'a');
    for (char32_t& c : text) c = U'a' + random() % 3;
    return text;
  };
  const auto calculator = MakeDamerauLevenshteinDistanceCalculator();
  for (int i = 0; i < 20000; ++i) {
    const std::u32string a = randomText();
    const std::u32string b = randomText();
    // Bounds from 0 to 5 against lengths up to 13 give both answers, including bounds smaller than
    // the difference in length.
    const size_t bound = random() % 6;
    ASSERT_EQ(calculator->WithinDistance(a, b, bound), Distance(a, b) <= bound)
        << std::string(a.begin(), a.end()) << " / " << std::string(b.begin(), b.end()) << " / "
        << bound;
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
  // The budget is unsigned, so -1 becomes the largest uint64_t. It must be refused like other
  // budgets that reach the pattern's length, before a sum with it can wrap.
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
      // Runs 'd' and 'cb': once 'a' gives way, the window 'cb' holds no gap.
      {U"cba", 1, U"adcb", 2, 2},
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
      // The pointer difference gives the start and holds only because the view points into the
      // text itself, not into a copy.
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
  // After a hit with one error, a budget of zero finds nothing: acc0unt is not exact, and the
  // earlier result leaves no trace in the searcher.
  EXPECT_TRUE(searcher.Search(text, 0).empty());
}

// The search written plainly: runs by substring tests on the pattern, the gaps recounted from
// the buffered runs each time, every candidate window's full distance. Start and length of the
// window, or nothing.
std::pair<size_t, size_t> ReferenceSearch(const std::u32string& pattern, const std::u32string& text,
                                          uint64_t maxErrors) {
  const size_t p = pattern.size();
  // With p errors allowed, even an empty window could be turned into the pattern by p insertions.
  // This also rules out the empty pattern, since no budget is below 0.
  if (maxErrors >= p || text.empty()) return {kNone, 0};
  // A piece may belong to a run if it occurs in the pattern or is two of its neighbours swapped. A
  // longer piece with a swap inside does not count, so walelt splits into wal, el and t for the
  // pattern wallet.
  const auto isPath = [&](std::u32string_view piece) {
    if (pattern.find(piece) != std::u32string::npos) return true;
    for (size_t i = 1; i < p && piece.size() == 2; ++i) {
      if (piece[0] == pattern[i] && piece[1] == pattern[i - 1]) return true;
    }
    return false;
  };
  struct Run {
    size_t start, length;
  };
  std::deque<Run> runs;
  // Counts the characters lying between the runs from the given one to the last.
  const auto gapsFrom = [&](size_t first) {
    size_t gaps = 0;
    for (size_t i = first + 1; i < runs.size(); ++i) {
      gaps += runs[i].start - (runs[i - 1].start + runs[i - 1].length);
    }
    return gaps;
  };
  size_t pos = 0;
  for (;;) {
    size_t length = 0;
    while (pos < text.size()) {
      // Tries the run with one more character. A character that fits nowhere is skipped while the
      // run is empty; otherwise it ends the run and is looked at again as a possible start of the
      // next. At the end of the text the run can stay empty.
      if (isPath(std::u32string_view(text).substr(pos - length, length + 1))) {
        ++length, ++pos;
      } else if (length == 0) {
        ++pos;
      } else {
        break;
      }
    }
    // A window of more than p + maxErrors non-empty runs would be longer than the budget allows,
    // so the oldest run can go.
    if (runs.size() == p + maxErrors) runs.pop_front();
    runs.push_back(Run{pos - length, length});
    while (gapsFrom(0) > maxErrors && runs.size() > 1) runs.pop_front();
    // All windows tried in this round end with the newest run, and the longest comes first.
    const size_t end = runs.back().start + runs.back().length;
    for (size_t i = 0; i < runs.size(); ++i) {
      const size_t window = end - runs[i].start;
      // The window less its gaps is the number of characters in runs, which must reach p -
      // maxErrors; the sums are arranged so that nothing goes below zero. Later starts have fewer
      // such characters, so the loop can end. For wallet with one error, the run wa alone gives 2
      // + 1 < 6.
      if (window + maxErrors < p + gapsFrom(i)) break;
      // Windows that are too short have already ended the loop, so this skips those that are too
      // long. A later start may still fit, hence continue and not break.
      if (std::max(window, p) - std::min(window, p) > maxErrors) continue;
      if (Distance(pattern, std::u32string_view(text).substr(runs[i].start, window)) <= maxErrors) {
        return {runs[i].start, window};
      }
    }
    // Tested only after the windows, because the last run may reach the end of the text and
    // complete a match.
    if (pos >= text.size()) return {kNone, 0};
  }
}

TEST(FuzzySearcher, FindsWhatThePlainSearchFinds) {
  std::mt19937 random(23);
  const auto below = [&random](size_t n) { return static_cast<size_t>(random() % n); };
  size_t foundCount = 0;
  for (int i = 0; i < 20000; ++i) {
    // Lengths run from 1 to 8, and up to 24 in each tenth round. The pattern uses the letters a to
    // d.
    std::u32string pattern(1 + below(i % 10 == 0 ? 24 : 8), U'a');
    for (char32_t& c : pattern) c = U'a' + below(4);
    // Pieces of the pattern, some with a pair swapped, between other characters.
    std::u32string text;
    for (size_t pieces = below(6); pieces > 0; --pieces) {
      const size_t from = below(pattern.size());
      std::u32string piece = pattern.substr(from, 1 + below(pattern.size() - from));
      // At least two characters are needed, both for a pair to swap and to keep below from
      // dividing by zero.
      if (piece.size() >= 2 && below(3) == 0) {
        const size_t at = below(piece.size() - 1);
        std::swap(piece[at], piece[at + 1]);
      }
      // The noise reaches from a to f, so e and f can never belong to a run while the other
      // letters may join one by chance.
      for (size_t noise = below(3); noise > 0; --noise) text += U'a' + below(6);
      text += piece;
    }
    const uint64_t maxErrors = below(4);
    const FuzzySearcher searcher = MakeSearcher(pattern);
    const std::u32string_view found = searcher.Search(text, maxErrors);
    const std::pair<size_t, size_t> expected = ReferenceSearch(pattern, text, maxErrors);
    const std::string label = std::string(pattern.begin(), pattern.end()) + " in " +
                              std::string(text.begin(), text.end()) + " with " +
                              std::to_string(maxErrors);
    if (expected.first == kNone) {
      ASSERT_TRUE(found.empty()) << label;
    } else {
      ++foundCount;
      ASSERT_FALSE(found.empty()) << label;
      ASSERT_EQ(static_cast<size_t>(found.data() - text.data()), expected.first) << label;
      ASSERT_EQ(found.size(), expected.second) << label;
    }
  }
  // Guards against a test that passes because both searches find nothing.
  EXPECT_GT(foundCount, 5000u);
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
    // The pattern may be empty and the budget may reach its length; both must give no window,
    // which the last assertion in the loop confirms.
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
