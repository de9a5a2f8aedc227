#include "utils/strings.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

namespace {

using Pieces = std::vector<std::string>;

TEST(StringsTest, Join) {
  EXPECT_EQ(utils::Join(Pieces{}, "."), "");
  EXPECT_EQ(utils::Join(Pieces{"a"}, "."), "a");
  EXPECT_EQ(utils::Join(Pieces{"a", "b"}, "."), "a.b");
  EXPECT_EQ(utils::Join(Pieces{"", "", ""}, ", "), ", , ");
  EXPECT_EQ(utils::Join(std::list<std::string>{"x", "y"}, std::string("::")), "x::y");
}

TEST(StringsTest, Split) {
  struct Case {
    std::string text;
    std::string separator;
    Pieces expected;
  };
  const Case cases[] = {
      {"", ".", {}},
      {"   ", ".", {}},
      {"a..b", ".", {"a", "b"}},
      {" a..b. ", ".", {"a", "b"}},
      {" x . y ", ".", {"x", "y"}},
      {"a::b", "::", {"a", "b"}},
      {"a:b", "::", {"a:b"}},
      {"a:::b", "::", {"a", ":b"}},  // occurrences never overlap
      {"\t a b \n", "", {"a b"}},
      {"...", ".", {}},
      {"a\t.\vb\f.\r\nc", ".", {"a", "b", "c"}},
      {"a.\xC2\xA0.b", ".", {"a", "\xC2\xA0", "b"}},  // bytes above 127 are no space
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utils::Split(c.text, c.separator), c.expected) << '"' << c.text << '"';
  }
}

TEST(StringsTest, ToLowerChangesOnlyAsciiCapitals) {
  EXPECT_EQ(utils::ToLower("AbC"), "abc");
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  const std::string lower = utils::ToLower(all);
  ASSERT_EQ(lower.size(), all.size());
  for (int i = 0; i < 256; ++i) {
    const char expected = (i >= 'A' && i <= 'Z') ? static_cast<char>(i + 32) : all[i];
    EXPECT_EQ(lower[i], expected) << i;
  }
}

}  // namespace
