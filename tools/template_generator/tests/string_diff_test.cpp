/*
 * Checks how two key sequences become a list of Common, Added and Deleted runs, how the runs are
 * counted, and how the counts are held against limits. Small helpers turn texts into keys and
 * results into short strings or number lists, so that expectations fit in a table. Hand-made cases
 * fix exact results, while random sequences are checked only for the rules a change list must
 * keep. The last tests cover the comparison of all ordered pairs, where counters are computed on
 * demand and then stored.
 */
#include "tools/template_generator/string_diff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "testing/web_analysis/error_of.h"
#include "tools/template_generator/pair_diff.h"

namespace web_analysis {
namespace classification {
namespace strings {
namespace {

using web_testing::ErrorOf;

// Blanks only separate, so leading, trailing or repeated ones make no empty key, and an empty text
// gives no keys.
Keys Split(const std::string& text) {
  Keys keys;
  std::string key;
  for (char c : text) {
    if (c == ' ') {
      if (!key.empty()) keys.push_back(key);
      key.clear();
    } else {
      key += c;
    }
  }
  // The last key has no blank after it, so the loop has not stored it yet.
  if (!key.empty()) keys.push_back(key);
  return keys;
}

// "C0x3" for Common at 0 of length 3, "A2" / "D1" for Added / Deleted runs; "+" between runs.
std::string Show(const std::vector<Change>& changes) {
  // The position is shown for Common runs only. An empty list gives an empty string, which is what
  // the case of two empty sequences expects.
  std::string text;
  for (const Change& change : changes) {
    if (!text.empty()) text += "+";
    if (change.type == Common) {
      text += "C" + std::to_string(change.position) + "x" + std::to_string(change.length);
    } else {
      text += (change.type == Added ? "A" : "D") + std::to_string(change.length);
    }
  }
  return text;
}

// The order here is the order of the numbers in the expected counter lists, so a change to one
// needs a change to the other.
std::vector<uint64_t> Fields(const Counters& c) {
  return {c.addedCount,       c.deletedCount, c.changedCount,  c.addedMaxLength,
          c.deletedMaxLength, c.addedLength,  c.deletedLength, c.changedLength};
}

struct DiffCase {
  std::string first;
  std::string second;
  // Accepted change lists: where dtl orders a deletion and an addition is its choice.
  std::vector<std::string> changes;
  // In the order of Fields. For "x a b y y" against "a b" the runs are D1+C1x2+D2: two deleted
  // runs, so two changed runs, the longest of length 2, and 1 + 2 = 3 keys deleted and changed.
  std::vector<uint64_t> counters;
};

TEST(StringDiffTest, ChangesAndCountersOfKeySequences) {
  const std::vector<DiffCase> cases = {
      {"a b c", "a b c", {"C0x3"}, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"", "", {""}, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"", "a b", {"A2"}, {1, 0, 1, 2, 0, 2, 0, 2}},
      {"a b", "", {"D2"}, {0, 1, 1, 0, 2, 0, 2, 2}},
      {"a b c d", "b c d e", {"D1+C1x3+A1"}, {1, 1, 2, 1, 1, 1, 1, 2}},
      {"a b c", "a x c", {"C0x1+D1+A1+C2x1", "C0x1+A1+D1+C2x1"}, {1, 1, 2, 1, 1, 1, 1, 2}},
      {"A", "a", {"D1+A1", "A1+D1"}, {1, 1, 2, 1, 1, 1, 1, 2}},
      {"a ", "a", {"D1+A1", "A1+D1"}, {1, 1, 2, 1, 1, 1, 1, 2}},
      {"x a b y y", "a b", {"D1+C1x2+D2"}, {0, 2, 2, 0, 2, 0, 3, 3}},
  };
  for (const DiffCase& c : cases) {
    SCOPED_TRACE(c.first + " / " + c.second);
    // Keys with a trailing blank cannot be split from a text; "a " stands for itself.
    const Keys first = c.first == "a " ? Keys{"a "} : Split(c.first);
    const Keys second = Split(c.second);
    // Kept to show that Diff leaves its input as it was.
    const Keys firstCopy = first;
    const std::vector<Change> changes = Diff(first, second);
    EXPECT_EQ(first, firstCopy);
    EXPECT_NE(std::find(c.changes.begin(), c.changes.end(), Show(changes)), c.changes.end())
        << Show(changes);
    EXPECT_EQ(Fields(CountChanges(changes)), c.counters);
  }
}

// Walks the change list: Common runs index the same keys in the first sequence as they line up
// with in the second, Common plus Deleted runs cover the first, Common plus Added the second.
void CheckInvariants(const Keys& first, const Keys& second, const std::vector<Change>& changes) {
  // The two indexes follow the sequences separately. For D1+C1x3+A1 the first goes 1, 4, 4 and the
  // second 0, 3, 4, so both end at their length of 4.
  uint64_t firstIndex = 0;
  uint64_t secondIndex = 0;
  for (size_t i = 0; i < changes.size(); ++i) {
    const Change& change = changes[i];
    ASSERT_GE(change.length, 1u);
    // Neighbouring runs of one type should have been joined into one.
    if (i > 0) {
      EXPECT_NE(change.type, changes[i - 1].type);
    }
    if (change.type == Common) {
      EXPECT_EQ(change.position, firstIndex);
      // Both bounds are asserted before the loop, which would otherwise read past the end of a
      // sequence when a run is too long.
      ASSERT_LE(change.position + change.length, first.size());
      ASSERT_LE(secondIndex + change.length, second.size());
      for (uint64_t k = 0; k < change.length; ++k) {
        EXPECT_EQ(first[change.position + k], second[secondIndex + k]);
      }
    }
    // A Common run moves both indexes, a Deleted run the first only and an Added run the second
    // only.
    if (change.type != Added) firstIndex += change.length;
    if (change.type != Deleted) secondIndex += change.length;
  }
  EXPECT_EQ(firstIndex, first.size());
  EXPECT_EQ(secondIndex, second.size());
}

TEST(StringDiffTest, RandomSequencesKeepTheChangeListInvariants) {
  // The fixed seed gives the same sequences in every test run, so a failing round can be repeated.
  std::mt19937 random(59);
  const std::vector<std::string> alphabet = {"=:NODE_ELEMENT:p",
                                             "+:NODE_TEXT:", "-:NODE_ELEMENT:a"};
  auto make = [&] {
    // Zero to eight keys from an alphabet of three: empty sequences occur, and keys repeat often
    // enough to allow several alignments.
    Keys keys(random() % 9);
    for (std::string& key : keys) key = alphabet[random() % alphabet.size()];
    return keys;
  };
  for (int round = 0; round < 500; ++round) {
    const Keys first = make();
    const Keys second = make();
    SCOPED_TRACE(round);
    CheckInvariants(first, second, Diff(first, second));
  }
}

TEST(StringDiffTest, EditTypesOutsideTheScriptFail) {
  EXPECT_EQ(ToChangeType(-1), Deleted);
  EXPECT_EQ(ToChangeType(0), Common);
  EXPECT_EQ(ToChangeType(1), Added);
  EXPECT_EQ(ErrorOf([] { ToChangeType(2); }), "Incorrect type: 2");
  EXPECT_EQ(ErrorOf([] { ToChangeType(-2); }), "Incorrect type: -2");
  // The third number of an entry is its edit type. The first two entries are valid, so the error
  // has to come from the 5 in the last one.
  const EditScript script = {{"a", {1, 1, 0}}, {"b", {0, 2, 1}}, {"c", {0, 0, 5}}};
  EXPECT_EQ(ErrorOf([&] { CollapseChanges(script); }), "Incorrect type: 5");
  EXPECT_TRUE(CollapseChanges({}).empty());
}

TEST(StringDiffTest, LimitsBoundEachCounter) {
  // The runs are D1, C1x3 and A2, which makes every counter at least 1.
  const Counters counters = CountChanges(Diff(Split("a b c d"), Split("b c d e e")));
  // Limits are inclusive: counters lie within limits equal to themselves.
  EXPECT_TRUE(IsWithin(counters, counters));
  // Raises one field at a time, so a comparison that left out a field would accept the raised
  // counters and fail the test.
  for (uint64_t Counters::*field :
       {&Counters::addedCount, &Counters::deletedCount, &Counters::changedCount,
        &Counters::addedMaxLength, &Counters::deletedMaxLength, &Counters::addedLength,
        &Counters::deletedLength, &Counters::changedLength}) {
    Counters raised = counters;
    ++(raised.*field);
    EXPECT_FALSE(IsWithin(raised, counters));
    EXPECT_TRUE(IsWithin(counters, raised));
  }
  const uint64_t max = std::numeric_limits<uint64_t>::max();
  const Counters open = {max, max, max, max, max, max, max, max};
  EXPECT_TRUE(IsWithin(open, open));
  EXPECT_FALSE(IsWithin(counters, Counters{}));
  EXPECT_TRUE(IsWithin(CountChanges(Diff(Split("a b"), Split("a b"))), Counters{}));
}

TEST(PairDiffTest, EveryOrderedPairOnce) {
  EXPECT_TRUE(DiffAllPairs({}).empty());
  EXPECT_TRUE(DiffAllPairs({Split("a b")}).empty());
  // Three sequences give 3 * 2 = 6 pairs, as none is compared with itself, sorted by first and
  // then second index.
  std::vector<PairDiff> pairs = DiffAllPairs({Split("a b"), Split("a b c"), Split("c")});
  std::vector<std::pair<uint64_t, uint64_t>> order;
  for (const PairDiff& pair : pairs) order.emplace_back(pair.first, pair.second);
  EXPECT_EQ(order, (std::vector<std::pair<uint64_t, uint64_t>>{
                       {0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 1}}));
  EXPECT_EQ(Show(pairs[0].changes), "C0x2+A1");
  // Pair 2 is (1, 0), the reverse of pair 0, so the key that was added there is deleted here.
  EXPECT_EQ(Show(pairs[2].changes), "C0x2+D1");
  EXPECT_FALSE(pairs[0].countersReady);
}

TEST(PairDiffTest, CountersAreKeptAfterTheChangesMoveAway) {
  std::vector<PairDiff> pairs = DiffAllPairs({Split("a b c d"), Split("b c d e")});
  PairDiff& pair = pairs[0];
  const std::vector<uint64_t> expected = {1, 1, 2, 1, 1, 1, 1, 2};
  // The first call counts the changes and stores the result, which the flag then reports.
  EXPECT_EQ(Fields(pair.GetCounters()), expected);
  EXPECT_TRUE(pair.countersReady);
  std::vector<Change> taken = std::move(pair.changes);
  // A moved-from vector has no specified content. Clearing it makes sure that a new count would
  // give zeros, so the same numbers below can only come from the stored counters.
  pair.changes.clear();
  EXPECT_EQ(Fields(pair.GetCounters()), expected);
  EXPECT_EQ(taken.size(), 3u);
}

}  // namespace
}  // namespace strings
}  // namespace classification
}  // namespace web_analysis
