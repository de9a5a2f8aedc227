/*
 * Checks that the prefilter in front of the regex provider changes which patterns run but not what
 * a lookup answers. One table fixes the literals read from given patterns; then two generators,
 * PatternMaker and StartMaker, draw random patterns and texts, and the provider's answers are
 * compared with those of EveryPattern, which runs each pattern it holds. Candidates is also called
 * directly: it may name patterns that do not match but must not leave out one that does. Counters
 * make sure that the filter really dropped patterns in the random tests, and a tracer collects the
 * match errors.
 */
#include "engine/data_providers/regex_prefilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/data_providers/regexes.h"
#include "engine/data_providers/session_resources.h"
#include "engine/data_providers/tests/provider_items.h"
#include "testing/web_analysis/recording_tracer.h"
#include "utils/regex/regex.h"
#include "utils/utf.h"

namespace phishing {
namespace data_providers {
namespace {

using namespace phishing::testing;  // NOLINT
using utils::regex::pcre2::CompileRulePattern;
using utils::regex::pcre2::Regex;
using Literals = std::optional<Branches>;

TEST(RegexPrefilterTest, RequiredLiteralsOfPatterns) {
  // The outer list has one entry per branch of the alternation, each with the literals a match of
  // that branch must contain, in lower case even for a case-sensitive pattern. In "abc*de" the c
  // may be absent, which leaves "ab" and "de", while "abc+de" keeps "abc". Longer literals come
  // first ("verify" before "login"), and "ab.cd.ef.gh.ab" shows three being kept. nullopt means
  // the pattern has to run on every text: "foo|.*" can match without foo, and the last rows hold
  // constructs the reading gives up on.
  struct Case {
    const char* pattern;
    Literals literals;
  } cases[] = {
      {"abc", {{{"abc"}}}},
      {".*Login.*", {{{"login"}}}},
      {"(?i).*Kasse.*", {{{"a"}}}},  // without case, k and s match beyond ASCII too
      {"(?i)Stra\xc3\x9f"
       "e",
       {{{"tra"}}}},
      {"ab(?i)cd", {{{"abcd"}}}},
      {"ab?c", {{{"a"}}}},
      {"abc*de", {{{"ab", "de"}}}},
      {"abc+de", {{{"abc", "de"}}}},
      {"ab{2}cd", {{{"cd"}}}},
      {"ab{0,}cd", {{{"cd"}}}},
      {"a{x", {{{"x"}}}},
      {"ab.cd.ef.gh.ab", {{{"ab", "cd", "ef"}}}},
      {"\xc3\xa9+x", {{{"\xc3\xa9"}}}},
      {"a\xc3\xa9?b", {{{"a"}}}},
      {"foo|BarBaz", {{{"foo"}, {"barbaz"}}}},
      {"(abc)de", {{{"de"}}}},
      {"x(?:a|b)*yz", {{{"yz"}}}},
      {"x[abc]yz", {{{"yz"}}}},
      {"[]a]bc", {{{"bc"}}}},
      {"[[:alpha:]]+abc", {{{"abc"}}}},
      {"\\d+\\.com", {{{".com"}}}},
      {"\\x41bc", {{{"bc"}}}},
      {"\\p{L}xy", {{{"xy"}}}},
      {"(?i)login[0-9]{2,4}verify", {{{"verify", "login"}}}},
      {"foo|.*", std::nullopt},
      {"abc|", std::nullopt},
      {"\\w+", std::nullopt},
      {"a\\Qb\\E", std::nullopt},
      {"(?x)abc", std::nullopt},
      {"(*UCP)abc", std::nullopt},
      {"a(?#c)*b", std::nullopt},
      {"(a)\\1x", std::nullopt},
      {"a\\E*b", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RequiredLiterals(c.pattern), c.literals) << c.pattern;
  }
}

// The reading leaves k and s (and every letter beyond ASCII) out of caseless literals because
// they match more than their ASCII case pair; no other ASCII letter may.
TEST(RegexPrefilterTest, OnlyKAndSHaveCasePartnersBeyondAscii) {
  std::vector<std::string> partners;
  utils::regex::pcre2::RegexContext context;
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    // The anchors make the one character the whole match, so a hit means that this character is a
    // case partner of the letter.
    const Regex regex(std::string("(?i)^") + letter + "$", true);
    for (uint32_t code = 0x80; code < 0x10000; ++code) {
      // Surrogates have no well-formed UTF-8 encoding.
      if (code >= 0xD800 && code < 0xE000) continue;
      std::string utf8;
      // U+017F becomes C5 BF here, and U+212A becomes E2 84 AA in the three-byte form below.
      if (code < 0x800) {
        utf8 = {static_cast<char>(0xC0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3F))};
      } else {
        utf8 = {static_cast<char>(0xE0 | (code >> 12)),
                static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
                static_cast<char>(0x80 | (code & 0x3F))};
      }
      if (regex.Search(utf8, &context)) partners.push_back(std::string(1, letter) + utf8);
    }
  }
  // A further partner in this list would mean that the reading takes literals which a matching
  // text need not contain, and the prefilter would then drop patterns that match.
  EXPECT_EQ(partners, (std::vector<std::string>{"k\xe2\x84\xaa", "s\xc5\xbf"}));
}

// Random patterns of the constructs the reading follows or gives up on, and random texts.
class PatternMaker {
 public:
  explicit PatternMaker(uint32_t seed) : m_random(seed) {}

  std::string Pattern() {
    std::string pattern = Branch(2);
    while (Draw(4) == 0) pattern += "|" + Branch(2);
    // The wrapping adds no group, so with alternation the ".*" reaches the outer branches only:
    // "a|b" becomes ".*a|b.*". Half of the patterns stay as they are.
    switch (Draw(4)) {
      case 0:
        return ".*" + pattern + ".*";
      case 1:
        return "(?i).*" + pattern + ".*";
      default:
        return pattern;
    }
  }

  std::string Text() {
    // Letters come in both cases and with their partners beyond ASCII, so that a literal wrongly
    // taken from a caseless pattern shows up as a missing answer. The byte FF is never part of
    // UTF-8: texts need not be well formed.
    static const char* const kPieces[] = {"a",
                                          "b",
                                          "k",
                                          "K",
                                          "s",
                                          "S",
                                          "A",
                                          "B",
                                          "x",
                                          "1",
                                          " ",
                                          "-",
                                          ".",
                                          "\n",
                                          "{",
                                          "}",
                                          "ab",
                                          "\xe2\x84\xaa",  // the Kelvin sign
                                          "\xc5\xbf",      // the long s
                                          "\xc3\xa9",
                                          "\xc3\x89",
                                          "\xff"};
    std::string text;
    // At most 13 pieces, and sometimes none, which gives the empty text.
    const uint32_t pieces = Draw(14);
    for (uint32_t i = 0; i < pieces; ++i) text += kPieces[Draw(std::size(kPieces))];
    return text;
  }

 private:
  // Gives 0 to bound - 1; bound must not be 0.
  uint32_t Draw(size_t bound) { return static_cast<uint32_t>(m_random() % bound); }

  // Calls Atom, which calls back with depth - 1 for a group. Pattern starts at 2 and Atom opens no
  // group at 0, so groups nest two deep at most.
  std::string Branch(int depth) {
    std::string branch;
    const uint32_t atoms = 1 + Draw(5);
    for (uint32_t i = 0; i < atoms; ++i) branch += Atom(depth) + Quantifier();
    return branch;
  }

  std::string Atom(int depth) {
    // Atoms are joined without regard to syntax, so some patterns do not compile, such as "\1"
    // with no group before it; the test leaves those out. Others, such as "{x", put a brace where
    // it is plain text.
    static const char* const kAtoms[] = {
        "a",      "b",           "k",      "K",   "s",    "S",     "x",        "ab",    "\\.",
        "-",      "{",           "}",      "]",   " ",    "\\-",   "\xc3\xa9", "[ab]",  "[^a]",
        "[]a]",   "[[:alpha:]]", "\\d",    "\\w", "\\s",  "\\b",   ".",        "^",     "$",
        "\\x41",  "\\x{4b}",     "\\p{L}", "\\K", "(?i)", "(?-i)", "\\n",      "(?=a)", "(?!b)",
        "(?<=a)", "\\Qa\\E",     "(?#c)",  "\\E", "(?x)", "{x",    "{1,}x",    "\\1"};
    if (depth > 0 && Draw(6) == 0) {
      static const char* const kOpen[] = {"(", "(?:", "(?i:", "(?>", "(?|"};
      std::string group = kOpen[Draw(std::size(kOpen))] + Branch(depth - 1);
      if (Draw(3) == 0) group += "|" + Branch(depth - 1);
      return group + ")";
    }
    return kAtoms[Draw(std::size(kAtoms))];
  }

  // One atom in three gets a quantifier, whatever the atom is. After "\E" or "(?#c)" it applies to
  // the atom before those, so in "a\E*b" the a is not required.
  std::string Quantifier() {
    static const char* const kQuantifiers[] = {"*", "+", "?", "{2}", "{0,2}", "{1,}", "*?", "++"};
    return Draw(3) == 0 ? kQuantifiers[Draw(std::size(kQuantifiers))] : "";
  }

  std::mt19937 m_random;
};

// Every pattern run on the text in the map's order, as the provider did before its prefilter.
class EveryPattern {
 public:
  // Throws when the pattern does not compile. A pattern added twice keeps its first entry.
  void Add(const std::string& pattern) {
    m_compiled.emplace(pattern, CompileRulePattern(pattern, true));
  }

  std::vector<std::string> Find(const std::string& text, uint32_t firstMatchOnly) const {
    std::vector<std::string> found;
    for (const auto& [pattern, regex] : m_compiled) {
      if (!regex.Search(text)) continue;
      found.push_back(pattern);
      if (firstMatchOnly == 1) break;
    }
    return found;
  }

 private:
  std::unordered_map<std::string, Regex> m_compiled;  // the provider's hashing and insertion order
};

// Values stay in the order the provider gave them, so comparing with EveryPattern checks the order
// too. resources may be null for a lookup outside a session.
std::vector<std::string> Find(const Regexes& regexes, const std::string& text,
                              uint32_t firstMatchOnly, const ISessionResources* resources) {
  std::list<Item> out;
  regexes.FindWithResources(text, resources, firstMatchOnly, out);
  std::vector<std::string> values;
  for (const Item& item : out) values.push_back(item.value);
  return values;
}

TEST(RegexPrefilterTest, AgreesWithRunningEveryPattern) {
  PatternMaker maker(17);
  const SessionResources resources;
  size_t filtered = 0;
  for (int round = 0; round < 300; ++round) {
    auto tracer = std::make_shared<web_testing::RecordingTracer>();
    Regexes regexes(tracer);
    EveryPattern every;
    const int count = 1 + round % 12;
    for (int i = 0; i < count; ++i) {
      const std::string pattern = maker.Pattern();
      try {
        regexes.Add(MakeItem(pattern));
      } catch (const std::runtime_error&) {
        continue;  // does not compile: neither side holds it
      }
      // Reached only for patterns the provider accepted, and in the same sequence, since the
      // iteration order of the map may depend on how it was filled.
      every.Add(pattern);
      filtered += RequiredLiterals(pattern).has_value();
    }
    // Odd rounds go without this call, so lookups must answer the same whether or not they were
    // prepared.
    if (round % 2 == 0) regexes.PrepareLookups();
    for (int lookup = 0; lookup < 30; ++lookup) {
      const std::string text = maker.Text();
      for (uint32_t firstMatchOnly : {0u, 1u}) {
        ASSERT_EQ(Find(regexes, text, firstMatchOnly, lookup % 2 ? &resources : nullptr),
                  every.Find(text, firstMatchOnly))
            << "round " << round << ", text \"" << text << "\"";
      }
    }
    // A recorded line would mean that a pattern ended in a match error, and the comparison above
    // would then say little about it.
    EXPECT_TRUE(tracer->Lines().empty());
  }
  // The rounds draw 1950 patterns (25 times 1 to 12). Without this bound the test could pass with
  // patterns that nearly all run on each text.
  EXPECT_GT(filtered, 300u);  // the prefilter took part
}

// Anchored patterns whose first atom the reading may take for the bytes a match begins with,
// and texts that begin with bytes on both sides of those sets.
class StartMaker {
 public:
  explicit StartMaker(uint32_t seed) : m_random(seed) {}

  std::string Pattern() {
    std::string pattern = Branch();
    while (Draw(3) == 0) pattern += "|" + Branch();
    return pattern;
  }

  std::string Text() {
    // The empty string at the end lets a piece of kRest begin the text, so a text may also start
    // with an ill-formed byte.
    static const char* const kFirst[] = {"a",        "A",
                                         "k",        "K",
                                         "s",        "S",
                                         "z",        "Z",
                                         "_",        "0",
                                         "9",        "-",
                                         "]",        "{",
                                         " ",        "\t",
                                         "\v",       "\r",
                                         "\n",       ".",
                                         "\\",       "\xe2\x84\xaa",
                                         "\xc5\xbf", "\xc3\xa9",
                                         "\xc3\x89", "\xff",
                                         ""};
    // The last pieces are ill-formed in different ways: a lead or continuation byte alone, a
    // surrogate, overlong forms, a code above U+10FFFF and a cut four-byte character. A match may
    // begin anew after such bytes, so the first byte of the text is not the only one that counts.
    static const char* const kRest[] = {"a",
                                        "b",
                                        "k",
                                        "s",
                                        "1",
                                        "-",
                                        "x",
                                        "ab",
                                        "\xc3\xa9",
                                        "\xff",
                                        "\xc3",
                                        "\xa9",
                                        "\xed\xa0\x80",
                                        "\xe0\x80",
                                        "\xf4\x90\x80\x80",
                                        "\xc0\xaf",
                                        "\xf0\x9f\x98"};
    std::string text = kFirst[Draw(std::size(kFirst))];
    const uint32_t pieces = Draw(5);
    for (uint32_t i = 0; i < pieces; ++i) text += kRest[Draw(std::size(kRest))];
    return text;
  }

 private:
  uint32_t Draw(size_t bound) { return static_cast<uint32_t>(m_random() % bound); }

  // Joins an optional assertion or option, a first atom, a quantifier and a rest. Repeated entries
  // in the lists raise the odds of that choice.
  std::string Branch() {
    static const char* const kBefore[] = {"",    "",     "^",    "\\b",  "\\B",   "\\A",
                                          "\\G", "(?i)", "(?i)", "(?i)", "(?-i)", "(?m)"};
    // Many classes test where a hyphen is a range and where it is itself: "[+--]" runs from + to
    // -, "[a-]" holds a and the hyphen, "[\--0]" runs from - to 0, and in "[\d-z]" the hyphen is
    // plain because a class stands before it.
    static const char* const kFirst[] = {
        "a",     "A",        "k",          "S",          "z",           "_",      "-",
        "]",     "s",        "K",          "[k]",        "[a-z]",       "\\.",    "\\-",
        "\\]",   "\xc3\xa9", "\\d",        "\\w",        "\\s",         "\\D",    "[ab]",
        "[a-c]", "[K-S]",    "[]a]",       "[a\\-z]",    "[\\d_]",      "[+--]",  "[^a]",
        "[a-]",  "[-a]",     "[\\w.]",     "[\xc3\xa9]", "[[:alpha:]]", ".",      "(a)",
        "(?:b)", "\\x41",    "$",          "{",          "}",           "\\n",    "[\\b]",
        "\\K",   "(?=a)",    "[\\$-\\\\]", "[!\\--z]",   "[\\d-z]",     "[\\--0]"};
    // Quantifiers that allow zero repeats let a match begin with what follows: "a{0}b" begins with
    // b, not a. "{x" and "{1" are no quantifiers but plain text.
    static const char* const kQuantifier[] = {
        "", "", "", "+", "*", "?", "{2}", "{0}", "{0,2}", "{ 1,}", "{,2}", "{x", "+?", "*+", "{1"};
    static const char* const kRest[] = {"", "b", "x", "\\d", "[a-z]{2}", "k", "$", ".*"};
    return std::string(kBefore[Draw(std::size(kBefore))]) + kFirst[Draw(std::size(kFirst))] +
           kQuantifier[Draw(std::size(kQuantifier))] + kRest[Draw(std::size(kRest))];
  }

  std::mt19937 m_random;
};

TEST(RegexPrefilterTest, FirstBytesAgreeWithRunningEveryPattern) {
  StartMaker maker(29);
  const SessionResources resources;
  size_t skipped = 0;
  for (int round = 0; round < 400; ++round) {
    Regexes regexes;
    EveryPattern every;
    std::vector<std::string> patterns;
    for (int i = 0; i < 1 + round % 6; ++i) {
      const std::string pattern = maker.Pattern();
      try {
        regexes.Add(MakeItem(pattern));
      } catch (const std::runtime_error&) {
        continue;
      }
      every.Add(pattern);
      // The index here is the position the prefilter reports. A pattern drawn twice gets two
      // positions, while the map in EveryPattern holds it once.
      patterns.push_back(pattern);
    }
    regexes.PrepareLookups();
    // The views point into the strings of patterns, so it has to be complete by now: a later
    // push_back could move them.
    const RegexPrefilter prefilter(std::vector<std::string_view>(patterns.begin(), patterns.end()));
    // The interpreter, which matches an anchored pattern afresh after invalid UTF-8.
    std::vector<Regex> interpreted;
    for (const std::string& pattern : patterns) {
      interpreted.push_back(CompileRulePattern(pattern, false));
    }
    for (int lookup = 0; lookup < 40; ++lookup) {
      const std::string text = maker.Text();
      ASSERT_EQ(Find(regexes, text, 0, &resources), every.Find(text, 0))
          << "round " << round << ", text \"" << text << "\"";
      const std::vector<uint32_t> candidates = prefilter.Candidates(text);
      // Checked in one direction only: a pattern that matches must be a candidate, but a candidate
      // need not match. The binary search relies on Candidates answering in ascending order.
      for (uint32_t position = 0; position < patterns.size(); ++position) {
        if (!interpreted[position].Search(text)) continue;
        ASSERT_TRUE(std::binary_search(candidates.begin(), candidates.end(), position))
            << "pattern \"" << patterns[position] << "\", text \"" << text << "\"";
      }
      skipped += patterns.size() - candidates.size();
    }
  }
  // At most 1396 patterns are drawn and each meets 40 texts, so up to 55840 runs are possible;
  // more than 10000 of them must have been ruled out.
  EXPECT_GT(skipped, 10000u);  // the first bytes took part
}

TEST(RegexPrefilterTest, CandidatesAreThePatternsWithABranchMetAndThoseWithout) {
  const std::vector<std::string_view> patterns = {
      ".*verify.*", "\\w+", "(?i).*LOGIN.*", ".*verify.*|bank", "nothing", "(?i)login\\d+verify"};
  const RegexPrefilter prefilter(patterns);
  // The numbers are positions in patterns. Position 1 has no literal and is always named; position
  // 2 is found although case differs between pattern and text.
  EXPECT_EQ(prefilter.Candidates("please Login"), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(prefilter.Candidates("verify at the bank"), (std::vector<uint32_t>{0, 1, 3}));
  // Position 5 is named because both "login" and "verify" occur, though the regex itself would
  // fail for want of a digit between them.
  EXPECT_EQ(prefilter.Candidates("login to verify"), (std::vector<uint32_t>{0, 1, 2, 3, 5}));
  EXPECT_EQ(prefilter.Candidates(""), std::vector<uint32_t>{1});
}

// The bytes where an anchored match may begin, read one character at a time: the text's first
// byte and the byte after each one that is not part of well-formed UTF-8.
std::vector<bool> FragmentStarts(std::string_view text) {
  std::vector<bool> starts(256, false);
  if (text.empty()) return starts;
  // The cast is needed because char may be signed, and a byte such as C3 would then give a
  // negative index.
  starts[static_cast<uint8_t>(text[0])] = true;
  for (size_t at = 0; at < text.size();) {
    size_t bad = 0;
    const size_t length = utils::WellFormedUtf8Length(text.substr(at), bad);
    // A length of 0 stands for an ill-formed byte and steps over that byte alone, so the loop
    // always moves on. For "a", FF, "b" the starts are a, as the first byte, and b, as the byte
    // after FF.
    at += length == 0 ? 1 : length;
    if (length == 0 && at < text.size()) starts[static_cast<uint8_t>(text[at])] = true;
  }
  return starts;
}

// Long texts of ASCII runs, characters of two to four bytes and ill-formed bytes at every
// offset of the blocks the prefilter reads, against the reading above: one anchored pattern
// per first byte tells which bytes the prefilter found.
TEST(RegexPrefilterTest, FirstBytesOfLongTextsAgreeWithReadingEveryCharacter) {
  std::vector<std::string> patterns;
  // Runs parallel to patterns: firstByte[i] is the byte a match of patterns[i] begins with. Both
  // lists must grow in the same order.
  std::vector<uint8_t> firstByte;
  for (char c = 'a'; c <= 'z'; ++c) {
    patterns.push_back(std::string(1, c) + "x");
    firstByte.push_back(static_cast<uint8_t>(c));
  }
  for (const char* character : {"\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80"}) {
    patterns.push_back(std::string(character) + "x");
  }
  // The lead bytes of the three characters above, in the order of that loop, for positions 26 to
  // 28.
  firstByte.insert(firstByte.end(), {0xC3, 0xE2, 0xF0});
  const RegexPrefilter prefilter(std::vector<std::string_view>(patterns.begin(), patterns.end()));
  static const std::string_view kPieces[] = {
      "\xc3\xa9",     "\xe2\x82\xac", "\xf0\x9f\x98\x80",
      "\xff",         "\xc3",         "\xa9",
      "\xed\xa0\x80", "\xe0\x80",     "\xf4\x90\x80\x80",
      "\xc0\xaf",     "\xf0\x9f\x98", std::string_view("\0", 1)};
  std::mt19937 random(41);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const size_t size = 1 + random() % 300;
    // size is a lower bound: the last run can add up to 79 bytes, so texts reach 378 bytes and the
    // pieces fall at shifting offsets.
    while (text.size() < size) {
      if (random() % 3 == 0) {
        text += kPieces[random() % std::size(kPieces)];
      } else {
        const size_t run = random() % 80;
        for (size_t i = 0; i < run; ++i) text += static_cast<char>('a' + random() % 26);
      }
    }
    const std::vector<bool> starts = FragmentStarts(text);
    std::vector<uint32_t> expected;
    for (uint32_t position = 0; position < patterns.size(); ++position) {
      // Only the first byte decides: a text that begins with "ab" makes "ax" a candidate although
      // no x follows.
      if (starts[firstByte[position]]) expected.push_back(position);
    }
    ASSERT_EQ(prefilter.Candidates(text), expected) << "round " << round;
  }
}

// A pattern that runs still reports its match error as before; a pattern whose literal is
// missing does not run at all.
TEST(RegexPrefilterTest, PatternsThatRunKeepTheirMatchErrors) {
  auto tracer = std::make_shared<web_testing::RecordingTracer>();
  Regexes regexes(tracer);
  // The nested repeats can split a run of 30 letters in 2^29 ways, and the "!" at the end of the
  // text makes each of them fail at "$", so the search ends at the match limit.
  const std::string heavy = "(\\w+\\s?)*$";
  // The same repeats, but a match needs an x, which the first text lacks.
  const std::string heavyWithLiteral = ".*x(\\w+\\s?)*$.*";
  regexes.Add(MakeItem(heavy));
  regexes.Add(MakeItem(heavyWithLiteral));
  regexes.PrepareLookups();
  const SessionResources resources;
  const std::string text = std::string(30, 'a') + "!";
  EXPECT_EQ(Find(regexes, text, 0, &resources), std::vector<std::string>{});
  // One line, from heavy alone: the pattern with the literal was not run, and the error counts as
  // no match.
  ASSERT_EQ(tracer->Lines().size(), 1u);
  EXPECT_EQ(tracer->Lines()[0].text,
            "Error while matching regex \"" + heavy +
                "\": Regex match error: -47 match limit exceeded! Skipping...");
  // With an x in the text both patterns run and both report the limit, which adds two lines to the
  // first.
  EXPECT_EQ(Find(regexes, "x" + text, 0, &resources), std::vector<std::string>{});
  EXPECT_EQ(tracer->Lines().size(), 3u);
}

}  // namespace
}  // namespace data_providers
}  // namespace phishing
