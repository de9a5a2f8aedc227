#include "engine/utf32_normalizer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace phishing {
namespace {

using Mappings = std::vector<std::pair<std::u32string, std::u32string>>;

std::u32string Normalized(const Mappings& mappings, std::u32string text) {
  const std::shared_ptr<IUtf32NormalizerBuilder> builder = CreateUtf32NormalizerBuilder();
  for (const auto& [from, to] : mappings) builder->AddMapping(from, to);
  builder->Build()->Normalize(text);
  return text;
}

TEST(Utf32NormalizerTest, LongestMappedSequenceLeftToRight) {
  struct Case {
    Mappings mappings;
    std::u32string text;
    std::u32string expected;
  };
  const Case cases[] = {
      {{{U"ab", U"x"}, {U"abc", U"y"}}, U"abcd", U"yd"},
      {{{U"ab", U"x"}, {U"abc", U"y"}}, U"abd", U"xd"},
      {{{U"ab", U"x"}, {U"abc", U"y"}}, U"ab", U"x"},  // the text ends inside the trie
      {{{U"abc", U"y"}}, U"abab", U"abab"},            // a path without a replacement
      {{{U"a", U"b"}, {U"b", U"c"}}, U"ab", U"bc"},    // a replacement is not examined again
      {{{U"a", U""}}, U"aaa", U""},
      {{{U"a", U""}, {U"b", U"x"}}, U"abab", U"xx"},  // the character after a deletion is
      {{{U"a", U"x"}, {U"a", U"z"}}, U"a", U"z"},     // the later mapping wins
      {{{U"ab", U"x"}, {U"ab", U""}}, U"cabc", U"cc"},
      {{{U"", U"x"}}, U"abc", U"abc"},  // an empty sequence is ignored
      {{{U"a", U"b"}}, U"", U""},
      {{{U"a", U"b"}}, U"xyz", U"xyz"},
      {{}, U"abc", U"abc"},
      {{{U"rn", U"m"}, {U"m", U"rn"}}, U"rnm", U"mrn"},
      {{{U"\u0430", U"a"}, {U"\U0001F600", U":)"}}, U"\u0430b\U0001F600", U"ab:)"},
      {{{U"aa", U"b"}}, U"aaa", U"ba"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Normalized(c.mappings, c.text), c.expected)
        << "text of " << c.text.size() << " code points, " << c.mappings.size() << " mappings";
  }
}

TEST(Utf32NormalizerTest, BuildSharesTheBuildersNormalizer) {
  const std::shared_ptr<IUtf32NormalizerBuilder> builder = CreateUtf32NormalizerBuilder();
  const std::shared_ptr<IUtf32Normalizer> early = builder->Build();
  builder->AddMapping(U"a", U"b");
  EXPECT_EQ(early, builder->Build());

  std::u32string text = U"aa";
  early->Normalize(text);
  EXPECT_EQ(text, U"bb") << "a mapping added after Build applies";

  const std::shared_ptr<IUtf32NormalizerBuilder> other = CreateUtf32NormalizerBuilder();
  EXPECT_NE(other->Build(), early) << "each builder has its own normaliser";
  text = U"aa";
  other->Build()->Normalize(text);
  EXPECT_EQ(text, U"aa");
}

// Each growing replacement would move the rest of the text if it were replaced in place.
TEST(Utf32NormalizerTest, ManyGrowingReplacements) {
  const std::u32string normalized = Normalized({{U"a", U"bb"}}, std::u32string(1000000, U'a'));
  EXPECT_EQ(normalized, std::u32string(2000000, U'b'));
}

// A long mapped sequence makes a deep trie; neither matching nor freeing it may recurse.
TEST(Utf32NormalizerTest, LongMappedSequence) {
  const std::u32string sequence(300000, U'q');
  std::u32string text = U"x" + sequence + U"qq";
  EXPECT_EQ(Normalized({{sequence, U"y"}}, text), U"xyqq");
}

}  // namespace
}  // namespace phishing
