#include "engine/logical_ast/tag_filter.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "testing/web_analysis/error_of.h"

namespace {

using web_testing::ErrorOf;
using Type = TagFilter::Item::Type;

// "-" for nil, the text for a string, "R" for a pattern.
std::string Describe(const TagFilter::Item& item) {
  switch (item.GetType()) {
    case Type::Nil:
      return "-";
    case Type::String:
      return GetItemString(item);
    default:
      return "R";
  }
}

// The tag, then each attribute term as [name=value].
std::string Describe(const TagFilter& filter) {
  std::string out = Describe(filter.tag);
  for (const TagFilter::Attribute& term : filter.attributes) {
    out += " [" + Describe(term.name) + "=" + Describe(term.value) + "]";
  }
  return out;
}

TEST(TagFilterTest, ParsesTermsLeniently) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"tags(input).attribute(type)avalue(password)", "input [type=password]"},
      {"tags_regex(^<(a|area)).attribute_regex(^on)", "R [R=-]"},
      {"tags(a).attribute(x)avalue_regex(^y$)", "a [x=R]"},
      {"tags(a).attribute_regex(x).attribute_regex(y)", "a [R=-] [R=-]"},
      {"tags(a).attribute_regex(x).attribute(y)", "a [y=-]"},  // plain keyword first
      {"tags(a).attribute(x).attribute(y)avalue(z)", "a [x=-] [y=z]"},
      {"tags(div)", "div"},
      {"tags(div)xyz", "div"},
      {"prefix tags(div)", "div"},
      {"tags()", "-"},
      {"tags(a\\(b).attribute(c)", "a\\(b [c=-]"},
      {"tags(a\\\\).attribute(c)", "a\\\\ [c=-]"},  // two backslashes cancel
      {"tags(div).attribute(id)avalue(main", "div [id=-]"},
      {"tags(div).attribute(id)xavalue(main)", "div [id=-]"},
      {"tags(div).attribute()", "div [-=-]"},
      // The next term is looked for from just after the start of the name: a keyword at the
      // name's start is not read again, one further inside it is.
      {"tags(a).attribute(attribute(x)).attribute(y)", "a [attribute(x)=-] [y=-]"},
      {"tags(a).attribute(xattribute(y).).attribute(z)", "a [xattribute(y).=-] [y=-] [z=-]"},
      // The empty filter.
      {"tags_regex(^<a\\s).attribute(id)", "-"},
      {"tags(div)x.attribute(id)", "-"},
      {"tags(div).attribute(id", "-"},
      {"tags(div).attribute(id)x.attribute(y)", "-"},
      {"tags(div).attribute(id)avalue(v)x.", "-"},
      {"tags(div).attribute(id)avalue(main)x.attribute(c)", "-"},
      {"tags(div).", "-"},
      {"tags(div", "-"},
      {"tags(", "-"},
      {"url", "-"},
      {"header_titles", "-"},
      {"", "-"},
  };
  for (const Case& c : cases) EXPECT_EQ(Describe(ParseTagFilter(c.text)), c.expected) << c.text;
}

// Terms nested in each other's names: "attribute(x" + inner + ").", `depth` times, around
// "attribute(x).". Every level is read, each name holding all the levels inside it.
std::string Nested(int depth) {
  std::string terms = "attribute(x).";
  for (int i = 0; i < depth; ++i) terms = "attribute(x" + terms + ").";
  return "tags(a)." + terms + ".attribute(z)";
}

TEST(TagFilterTest, NamesThatAddUpToMoreThanTheTextAreRefused) {
  EXPECT_EQ(Describe(ParseTagFilter(Nested(2))),
            "a [xattribute(xattribute(x).).=-] [xattribute(x).=-] [x=-] [z=-]");
  // Level three would take 83 bytes of names out of 73 of text.
  EXPECT_EQ(Describe(ParseTagFilter(Nested(3))), "-");
  EXPECT_EQ(Describe(ParseTagFilter(Nested(2000))), "-");
}

TEST(TagFilterTest, PatternTermsAreRulePatterns) {
  const TagFilter nested = ParseTagFilter("tags_regex(^<(a|area)).attribute_regex(^on)");
  EXPECT_TRUE(MatchItem("<area href=x>", nested.tag));
  EXPECT_FALSE(MatchItem("<b>", nested.tag));
  EXPECT_TRUE(MatchItem("onclick", nested.attributes[0].name));
  EXPECT_FALSE(MatchItem("data-on", nested.attributes[0].name));
  // Anchored at the start unless wrapped in wildcards.
  const TagFilter anchored = ParseTagFilter("tags_regex(type=.password)");
  EXPECT_FALSE(MatchItem("<input type=\"password\">", anchored.tag));
  const TagFilter anywhere = ParseTagFilter("tags_regex(.*type=.password.*)");
  EXPECT_TRUE(MatchItem("<input type=\"password\">", anywhere.tag));
}

TEST(TagFilterTest, CompileErrorsEscape) {
  const std::string error = ErrorOf([] { ParseTagFilter("tags_regex(a\\d(b))"); });
  EXPECT_EQ(error.rfind("Regex error: ", 0), 0u) << error;
  EXPECT_NE(error.find("expression: \"a\\d(b\""), std::string::npos) << error;
  EXPECT_EQ(ErrorOf([] { ParseTagFilter("tags(a).attribute_regex(x[)"); }).rfind("Regex", 0), 0u);
  // A selector that does not parse fails the filter when it is read, not on every page.
  const std::string selector = ErrorOf([] { ParseTagFilter("tags(a[).attribute(x)"); });
  EXPECT_NE(selector.find(" at:"), std::string::npos) << selector;
  // A malformed filter is no error, whatever its terms hold.
  EXPECT_EQ(Describe(ParseTagFilter("tags(a[)x.attribute(y)")), "-");
}

TEST(TagFilterTest, ItemsAndTheirTypes) {
  EXPECT_TRUE(TagFilter::Item("", Type::Regex).IsNil());
  EXPECT_TRUE(TagFilter::Item("", Type::Nil).IsNil());
  EXPECT_EQ(ErrorOf([] { TagFilter::Item("x", Type::Nil); }),
            "trying to make non empty nil TagFilter::Item: x");
  const TagFilter::Item text("abc", Type::String);
  const TagFilter::Item pattern("a.c", Type::Regex);
  const TagFilter::Item nil;
  EXPECT_EQ(static_cast<int>(text.GetType()), 1);
  EXPECT_EQ(static_cast<int>(pattern.GetType()), 2);
  EXPECT_EQ(ErrorOf([&] { GetItemString(pattern); }),
            "invalid TagFilter::Item type: 1 expected, got 2");
  EXPECT_EQ(ErrorOf([&] { GetItemRegex(text); }),
            "invalid TagFilter::Item type: 2 expected, got 1");
  EXPECT_EQ(ErrorOf([&] { GetItemRegex(nil); }), "invalid TagFilter::Item type: 2 expected, got 0");
  EXPECT_TRUE(MatchItem("abc", text));
  EXPECT_FALSE(MatchItem("abcd", text));
  EXPECT_TRUE(MatchItem("abc", pattern));
  EXPECT_FALSE(MatchItem("xbc", pattern));
  EXPECT_FALSE(
      MatchItem("a\xff"
                "c",
                pattern));  // invalid UTF-8 simply does not match
  TagFilter::Item moved = TagFilter::Item("q", Type::Regex);
  EXPECT_TRUE(MatchItem("q", moved));
}

}  // namespace
