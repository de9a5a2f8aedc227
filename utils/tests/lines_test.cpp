/*
 * Checks line normalization: each line loses its outer white space, empty lines go, and single
 * newlines join the rest. Fixed cases give exact results, while random texts check properties of
 * the output. Both kinds go through one helper that compares the copying, in-place and destination
 * forms.
 */
#include "utils/lines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// Every form over one input, which must agree.
std::string NormalizeAllForms(const std::string& text) {
  const std::string copy = utils::NormalizeLinesCopy(text);
  std::string in_place = text;
  utils::NormalizeLinesInPlace(in_place);
  std::string destination = "stale";
  utils::NormalizeLines(text, destination);
  // Source and destination are the same string here, which NormalizeLines must allow.
  std::string aliased = text;
  utils::NormalizeLines(aliased, aliased);
  EXPECT_EQ(in_place, copy);
  EXPECT_EQ(destination, copy);
  EXPECT_EQ(aliased, copy);
  return copy;
}

TEST(LinesTest, Normalizes) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // A NUL counts as an ordinary character, so a last line holding just one is kept.
  const Case cases[] = {
      {"", ""},
      {"\n\n", ""},
      {"  x  ", "x"},
      {"a\r\nb\r\n", "a\nb"},
      {"a \r\n\n\t \n b", "a\nb"},
      {"\fx", "\fx"},  // a form feed is an ordinary character
      {"\v\t x y \r", "x y"},
      {"one\ntwo\n\nthree", "one\ntwo\nthree"},
      {std::string("a\0b\n\0", 5), std::string("a\0b\n\0", 5)},
      {"\n\n  \n x", "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(NormalizeAllForms(c.text), c.expected);
}

TEST(LinesTest, FormsAgreeAndAreIdempotentOnRandomText) {
  // Five of the eight characters are trimmed or end a line, which makes blank lines frequent. The
  // fixed seed repeats the same texts in each run.
  const char alphabet[] = {'a', ' ', '\t', '\r', '\v', '\n', '\f', 'b'};
  std::mt19937 random(12345);
  for (int round = 0; round < 2000; ++round) {
    std::string text(random() % 40, ' ');
    for (char& c : text) c = alphabet[random() % sizeof(alphabet)];
    const std::string once = NormalizeAllForms(text);
    EXPECT_EQ(utils::NormalizeLinesCopy(once), once);
    EXPECT_TRUE(once.empty() || (once.front() != '\n' && once.back() != '\n'));
    EXPECT_EQ(once.find("\n\n"), std::string::npos);
  }
}

}  // namespace
