#include "tools/template_generator/position.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "testing/web_analysis/error_of.h"

namespace web_analysis {
namespace classification {
namespace {

using web_testing::ErrorOf;

std::string Show(const std::vector<Position>& list) {
  std::string text;
  for (const Position& p : list) {
    text += "[" + std::to_string(p.start) + "," + std::to_string(p.end) + ")";
    if (p.quoted) text += "q";
  }
  return text;
}

struct RewriteCase {
  std::string name;
  std::string text;
  std::vector<Position> list;
  std::string replacement;
  std::string rewritten;
  std::string listAfter;
};

// One replacement for every span: the sort, the quotes and the shift of the later spans.
TEST(PositionTest, ReplacesEverySpanByOneString) {
  const std::vector<RewriteCase> cases = {
      {"sorted first, quoted span grows",
       "abcdefgh",
       {{3, 5, false}, {0, 2, true}},
       "X",
       "\"X\"cXfgh",
       "[0,2)q[4,6)"},
      {"empty list", "abc", {}, "X", "abc", ""},
      {"zero-length span inserts", "abcd", {{2, 2, false}}, "XY", "abXYcd", "[2,2)"},
      {"span to the end", "abcd", {{1, 4, true}}, "", "a\"\"", "[1,4)q"},
      {"end beyond the text takes the rest", "abcd", {{2, 9, false}}, "X", "abX", "[2,9)"},
      {"shrinking span pulls later ones back",
       "aaaa-bb-cc",
       {{8, 10, false}, {0, 4, false}},
       "Z",
       "Z-bb-Z",
       "[0,4)[5,7)"},
      {"order by end within one start",
       "abcdef",
       {{4, 6, false}, {1, 1, false}, {1, 3, false}},
       "_",
       "a__d_",
       "[1,1)[2,4)[4,6)"},
  };
  for (const RewriteCase& c : cases) {
    std::vector<Position> inPlace = c.list;
    std::string text = c.text;
    ReplacePositions(text, inPlace, c.replacement);
    EXPECT_EQ(text, c.rewritten) << c.name;
    EXPECT_EQ(Show(inPlace), c.listAfter) << c.name;

    std::vector<Position> copied = c.list;
    EXPECT_EQ(ReplacedPositions(c.text, copied, c.replacement), c.rewritten) << c.name;
    EXPECT_EQ(Show(copied), c.listAfter) << c.name;
  }
}

TEST(PositionTest, OwnStringPerSpanGoesBySortedOrder) {
  std::string text = "0123456789";
  std::vector<Position> list = {{7, 9, false}, {1, 2, true}, {4, 4, false}};
  ReplacePositions(text, list, std::vector<std::string>{"A", "BB", "CCC"});
  EXPECT_EQ(text, "0\"A\"23BB456CCC9");
  EXPECT_EQ(Show(list), "[1,2)q[6,6)[11,13)");
}

TEST(PositionTest, FailuresLeaveWhatThePartsSay) {
  // Unequal counts: nothing changes, not even the order of the list.
  std::string text = "abcdef";
  std::vector<Position> list = {{4, 5, false}, {0, 1, false}};
  EXPECT_EQ(ErrorOf([&] {
              ReplacePositions(text, list, std::vector<std::string>{"x", "y", "z"});
            }),
            "Different count of positions and strings: 2, 3");
  EXPECT_EQ(text, "abcdef");
  EXPECT_EQ(Show(list), "[4,5)[0,1)");

  // A start beyond the text: the replacements before it stay, the list is sorted and shifted.
  text = "abcdef";
  list = {{9, 10, false}, {0, 1, true}};
  EXPECT_THROW(ReplacePositions(text, list, "X"), std::out_of_range);
  EXPECT_EQ(text, "\"X\"bcdef");
  EXPECT_EQ(Show(list), "[0,1)q[11,12)");

  // The copying form checks the end.
  text = "abcdef";
  EXPECT_THROW(ReplacedPosition(text, {2, 7, false}, "X"), std::out_of_range);
  EXPECT_EQ(text, "abcdef");
}

TEST(PositionTest, SingleSpanForms) {
  const std::string text = "abcdef";
  EXPECT_EQ(ReplacedPosition(text, {1, 3, true}, "X"), "a\"X\"def");
  EXPECT_EQ(ReplacedPosition(text, {6, 6, false}, "X"), "abcdefX");
  // A start beyond the text keeps all of it before the written form.
  EXPECT_EQ(ReplacedPosition(text, {8, 6, false}, "X"), "abcdefX");

  std::string inPlace = text;
  ReplacePosition(inPlace, {6, 6, false}, "X");
  EXPECT_EQ(inPlace, "abcdefX");
  EXPECT_THROW(ReplacePosition(inPlace, {8, 9, false}, "X"), std::out_of_range);
  EXPECT_EQ(inPlace, "abcdefX");
}

TEST(PositionTest, ShiftMovesOnlyTheRecordsFromTheFirstIndex) {
  std::vector<Position> list = {{0, 4, false}, {5, 6, false}, {8, 9, true}};
  // Four bytes become three ("\"\"" plus one): every record from index 1 moves back by one.
  ShiftPositions(Position{0, 4, true}, "a", 1, list);
  EXPECT_EQ(Show(list), "[0,4)[4,5)[7,8)q");
  // Index form: list[1] (one byte) becomes five, so the one after it moves by four.
  ShiftPositions(1, "12345", list);
  EXPECT_EQ(Show(list), "[0,4)[4,5)[11,12)q");
  EXPECT_THROW(ShiftPositions(3, "x", list), std::out_of_range);
}

TEST(PositionTest, OrderIgnoresQuoted) {
  EXPECT_TRUE((Position{1, 2, false} < Position{1, 3, false}));
  EXPECT_TRUE((Position{1, 9, false} < Position{2, 3, false}));
  EXPECT_FALSE((Position{1, 2, true} < Position{1, 2, false}));
  EXPECT_FALSE((Position{1, 2, false} < Position{1, 2, true}));
}

}  // namespace
}  // namespace classification
}  // namespace web_analysis
