#include "utils/regex/regex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using utils::regex::pcre2::CompileRulePattern;
using utils::regex::pcre2::Escape;
using utils::regex::pcre2::Exception;
using utils::regex::pcre2::IRegexContext;
using utils::regex::pcre2::ReduceRulePattern;
using utils::regex::pcre2::Regex;
using utils::regex::pcre2::RegexContext;

// The text of the Exception that `f` throws; fails the test when it throws none.
template <typename F>
std::string RegexErrorOf(F f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.what();
  }
  ADD_FAILURE() << "no utils::regex::pcre2::Exception";
  return {};
}

std::string Repeat(std::string_view unit, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text.append(unit);
  return text;
}

TEST(RegexTest, RulePatternsAreReducedOrAnchored) {
  struct Case {
    std::string_view pattern;
    std::string_view reduced;
    bool anchored;
  };
  const Case cases[] = {
      {"(?i).*login.*", "(?i)login", false},
      {".*a+b.+", "a+b", false},
      {"(?i).*x<\\/html>\\s*+", "(?i)x", false},
      {".*x<\\/html>\\s*+", "x", false},
      {"(?i).*", "(?i)", false},
      {".*", "", false},
      {"(?i).*.+", "(?i)", false},
      {"(?i).*abc", "(?i).*abc", true},
      {"abc.*", "abc.*", true},
      {".*abc", ".*abc", true},
      {".+abc.*", ".+abc.*", true},
      {"(?i)abc.*", "(?i)abc.*", true},
      {"", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    const auto form = ReduceRulePattern(c.pattern);
    EXPECT_EQ(form.pattern, c.reduced);
    EXPECT_EQ(form.anchored, c.anchored);
  }
}

TEST(RegexTest, RulePatternsSearchAsReduced) {
  struct Case {
    std::string_view pattern;
    std::string_view subject;
    bool rule;   // the result through CompileRulePattern
    bool plain;  // the result of the (pattern, jit) constructor
  };
  const Case cases[] = {
      {"(?i).*login.*", "please LOGIN here", true, true},
      {"(?i).*abc.*", "xxABCxx", true, true},
      {"(?i).*b.+", "aab", true, false},  // searched as "(?i)b"
      {"abc", "xabc", false, true},
      {"abc", "abcx", true, true},
      {"abc", "x\nabc", false, true},  // anchored at the subject's start, not a line's
      {"abc.*", "xabc", false, true},
      {"(?i).*", "", true, true},
      {"(?i).*", "anything", true, true},
      {".*", "", true, true},
      {".*", "\n\n", true, true},
      {"", "x", true, true},
  };
  for (bool jit : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.pattern) + " / " + std::string(c.subject) + " jit " +
                   std::to_string(jit));
      EXPECT_EQ(CompileRulePattern(c.pattern, jit).Search(c.subject), c.rule);
      EXPECT_EQ(Regex(c.pattern, jit).Search(c.subject), c.plain);
    }
  }
}

TEST(RegexTest, SearchTakesPatternsAndSubjectsWithNulBytes) {
  const std::string pattern("a\0b", 3);
  const Regex regex(pattern, true);
  EXPECT_TRUE(regex.Search(std::string_view("xa\0b", 4)));
  EXPECT_FALSE(regex.Search("xa"));
  EXPECT_TRUE(Regex("", false).Search(std::string_view()));
  EXPECT_FALSE(Regex("a", false).Search(std::string_view()));
}

TEST(RegexTest, CapturesGivesTheGroupsThatTookPart) {
  struct Case {
    std::string_view pattern;
    std::string_view subject;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"(a)|(b)", "b", {"b"}},
      {"(a)(x)?(c)", "ac", {"a", "c"}},
      {"(\\d+)-(\\d+)", "x 12-34 56-78", {"12", "34"}},
      {"(x*)", "ab", {""}},
      {"abc", "abc", {}},
      {"(a)", "zzz", {}},
  };
  RegexContext context;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    const Regex regex(c.pattern, true);
    EXPECT_EQ(regex.Captures(c.subject), c.expected);
    EXPECT_EQ(regex.Captures(c.subject, &context), c.expected);
    bool utfCheck = true;
    EXPECT_EQ(regex.Captures(c.subject, &context, utfCheck), c.expected);
  }
}

TEST(RegexTest, SearchAllCollectsGroupsOfEveryMatch) {
  struct Case {
    std::string_view pattern;
    bool anchored;
    std::string_view subject;
    bool found;
    std::vector<std::string_view> groups;
  };
  const Case cases[] = {
      {"(\\d)", false, "a1b2", true, {"1", "2"}},
      {"x*", false, "ab", true, {}},
      {"(x*)", false, "ab", true, {"", "", ""}},
      {"(\\d)", false, "abc", false, {}},
      {"(a)|b", false, "bab", true, {"a"}},
      {"(.)", false, "\xc3\xa9\xe2\x82\xac", true, {"\xc3\xa9", "\xe2\x82\xac"}},
      {"(\\d)", true, "12a3", true, {"1", "2"}},  // each match starts where the last ended
      {"(a)", false, "", false, {}},
      {"(a*)", false, "", true, {""}},
  };
  RegexContext context;
  for (bool jit : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.pattern) + " / " + std::string(c.subject) + " jit " +
                   std::to_string(jit));
      const uint32_t options = (c.anchored ? Regex::kAnchored : 0u) | (jit ? Regex::kJit : 0u);
      const Regex regex(c.pattern, options);
      std::vector<std::string_view> withContext{"kept"};
      EXPECT_EQ(regex.SearchAll(c.subject, &context, withContext), c.found);
      std::vector<std::string_view> expected{"kept"};
      expected.insert(expected.end(), c.groups.begin(), c.groups.end());
      EXPECT_EQ(withContext, expected);

      std::vector<std::string_view> withoutContext;
      EXPECT_EQ(regex.SearchAll(c.subject, withoutContext), c.found);
      EXPECT_EQ(withoutContext, c.groups);
      for (std::string_view group : withoutContext) {
        EXPECT_GE(group.data(), c.subject.data());
        EXPECT_LE(group.data() + group.size(), c.subject.data() + c.subject.size());
      }
    }
  }
}

TEST(RegexTest, MoreGroupsThanTheMatchDataHoldsAppendNothing) {
  const std::string pattern = Repeat("(a)", 70);
  const std::string subject(70, 'a');
  RegexContext context;
  for (bool jit : {false, true}) {
    const Regex regex(pattern, jit);
    EXPECT_TRUE(regex.Search(subject, &context));
    EXPECT_TRUE(regex.Captures(subject, &context).empty());
    std::vector<std::string_view> groups;
    EXPECT_TRUE(regex.SearchAll(subject, &context, groups));
    EXPECT_TRUE(groups.empty());
  }
}

TEST(RegexTest, InvalidUtf8InASubjectNeverMatchesAndNeverThrows) {
  struct Case {
    std::string_view pattern;
    std::string_view subject;
    bool found;
  };
  const Case cases[] = {
      {"a", "\x80", false},
      {".", "\x80", false},
      {"[^x]", "\xff", false},
      {"", "\x80", true},
      {"b",
       "\x80"
       "b",
       true},
      {"(?i)login", "\xe9\xe8 LOGIN", true},
      {"a.b",
       "a\xc3"
       "b",
       false},                        // a cut sequence does not match "."
      {"\\w+", "\xe2\x82", false},    // cut at the subject's end
      {"\\x{e9}", "\xc3\xa9", true},  // valid text still matches by code point
  };
  RegexContext context;
  for (bool jit : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.pattern) + " jit " + std::to_string(jit));
      const Regex regex(c.pattern, jit);
      EXPECT_EQ(regex.Search(c.subject), c.found);
      // A caller-kept flag is cleared by the first search and stays clear.
      bool utfCheck = true;
      EXPECT_EQ(regex.Search(c.subject, &context, utfCheck), c.found);
      EXPECT_FALSE(utfCheck);
      EXPECT_EQ(regex.Search(c.subject, utfCheck), c.found);
      EXPECT_FALSE(utfCheck);
    }
  }
  // An invalid byte is a barrier: no match crosses it.
  std::vector<std::string_view> groups;
  EXPECT_TRUE(Regex("(a.)", true)
                  .SearchAll("a\x80"
                             "abab",
                             groups));
  EXPECT_EQ(groups, (std::vector<std::string_view>{"ab", "ab"}));
  // An anchored rule pattern fails on an invalid first byte.
  EXPECT_FALSE(CompileRulePattern("abc", true)
                   .Search("\xe9"
                           "abc"));
}

TEST(RegexTest, EscapedTextMatchesItselfLiterally) {
  struct Case {
    std::string_view text;
    std::string_view escaped;
  };
  const Case cases[] = {
      {"a.b*c", "a\\.b\\*c"},
      {"$()*+-.?[\\]^{|}", "\\$\\(\\)\\*\\+\\-\\.\\?\\[\\\\\\]\\^\\{\\|\\}"},
      {"/#&=~ %", "/#&=~ %"},
      {std::string_view("\x80\xff\0z", 4), std::string_view("\x80\xff\0z", 4)},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Escape(c.text), c.escaped);
  }
  const std::string special = "x$()*+-.?[\\]^{|}y";
  const Regex literal(Escape(special), false);
  EXPECT_TRUE(literal.Search("--" + special + "--"));
  EXPECT_FALSE(literal.Search("x$()*+-.?[\\]^{|}Y"));
}

TEST(RegexTest, PatternErrorsCarryCodeOffsetMessageAndExpression) {
  for (bool jit : {false, true}) {
    EXPECT_EQ(RegexErrorOf([&] { Regex("(", jit); }),
              "Regex error: 114, offset: 1, message: \"missing closing parenthesis\", "
              "expression: \"(\"");
    EXPECT_EQ(RegexErrorOf([&] { CompileRulePattern("(?i).*(.*", jit); }),
              "Regex error: 114, offset: 5, message: \"missing closing parenthesis\", "
              "expression: \"(?i)(\"");
  }
  // The expression is cut at 511 bytes, without "...".
  const std::string long_pattern = "(" + std::string(600, 'a');
  EXPECT_EQ(RegexErrorOf([&] { Regex(long_pattern, true); }),
            "Regex error: 114, offset: 601, message: \"missing closing parenthesis\", "
            "expression: \"" +
                long_pattern.substr(0, 511) + "\"");
  // ... and stops at a NUL byte.
  const std::string with_nul("a\0(", 3);
  EXPECT_EQ(RegexErrorOf([&] { Regex(with_nul, false); }),
            "Regex error: 114, offset: 3, message: \"missing closing parenthesis\", "
            "expression: \"a\"");
  // A pattern must be valid UTF-8 even though subjects need not be.
  const std::string bad_utf = RegexErrorOf([] { Regex("a\xff", true); });
  EXPECT_EQ(bad_utf.rfind("Regex error: ", 0), 0u) << bad_utf;
  EXPECT_NE(bad_utf.find(", offset: 1, message: \""), std::string::npos) << bad_utf;
}

// The error, or none, of the constructor, for patterns of every kind of fault: syntax, UTF-8
// (bad bytes, cut, overlong, surrogate, beyond U+10FFFF, at several offsets) and size, around
// the longest caseless pattern that still compiles.
TEST(RegexTest, CheckPatternThrowsWhatTheConstructorThrows) {
  const auto errorOf = [](auto compile) -> std::string {
    try {
      compile();
    } catch (const Exception& e) {
      return e.what();
    }
    return "none";
  };
  const auto expectSame = [&](const std::string& pattern) {
    const std::string expected = errorOf([&] { Regex(pattern, false); });
    EXPECT_EQ(errorOf([&] { utils::regex::pcre2::CheckPattern(pattern); }), expected)
        << pattern.substr(0, 40) << " (" << pattern.size() << " bytes)";
    return expected != "none";
  };
  const std::string patterns[] = {"(?i)secure",
                                  "(?i)^" + Escape("a.b(c)[d]") + "$",
                                  "(",
                                  "(?i)\\xff",
                                  "a\xff",
                                  "(?i)ab\xc3",
                                  "(?i)\xc0\x80",
                                  "(?i)x\xed\xa0\x80",
                                  "(?i)\xf4\x90\x80\x80",
                                  "\xe2\x82",
                                  "(?i)\xc3\xa4\xff",
                                  std::string("(?i)a\0b", 7)};
  for (const std::string& pattern : patterns) expectSame(pattern);
  for (const char* unit : {"a", "k", "\xc3\xa4"}) {
    const auto caseless = [&](int count) { return "(?i)" + Repeat(unit, count); };
    int fits = 1;
    int fails = 1 << 17;
    ASSERT_TRUE(expectSame(caseless(fails))) << unit;
    while (fails - fits > 1) {
      const int middle = fits + (fails - fits) / 2;
      (errorOf([&] { Regex(caseless(middle), false); }) == "none" ? fits : fails) = middle;
    }
    EXPECT_FALSE(expectSame(caseless(fits))) << unit;
    EXPECT_TRUE(expectSame(caseless(fails))) << unit;
  }
}

// Every match is bounded: the per-call resources carry the same limits as a session's.
TEST(RegexTest, HostileSearchesEndWithALimitError) {
  struct Case {
    const char* name;
    std::string pattern;
    uint32_t options;
    std::string subject;
    std::string error;
  };
  const Case cases[] = {
      {"catastrophic backtracking", "^(\\w+\\s?)*$", 0, std::string(30, 'a') + "!",
       "Regex match error: -47 match limit exceeded"},
      {"catastrophic backtracking, machine code", "^(\\w+\\s?)*$", Regex::kJit,
       std::string(30, 'a') + "!", "Regex match error: -47 match limit exceeded"},
      {"heap of 10240 KiB", "(a|b)*c", Regex::kAnchored, std::string(200000, 'a'),
       "Regex match error: -63 heap limit exceeded"},
      {"machine-code stack of 1 MiB", "(?:(a)|b)*c", Regex::kJit, Repeat("ab", 20000) + "c",
       "Regex match error: -46 JIT stack limit reached"},
  };
  RegexContext session;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Regex regex(c.pattern, c.options);
    EXPECT_EQ(RegexErrorOf([&] { regex.Search(c.subject, &session); }), c.error);
    EXPECT_EQ(RegexErrorOf([&] { regex.Search(c.subject); }), c.error);
    std::vector<std::string_view> groups;
    EXPECT_EQ(RegexErrorOf([&] { regex.SearchAll(c.subject, groups); }), c.error);
  }
  // The session context stays usable after a failed search.
  EXPECT_TRUE(Regex("b", true).Search("abc", &session));
}

TEST(RegexTest, MachineCodeStackGrowsBeyond32KiB) {
  // PCRE2's own 32 KiB stack is exhausted by this search; the context's stack grows.
  const Regex regex("(?:(a)|b)*c", true);
  const std::string subject = Repeat("ab", 1000) + "c";
  RegexContext session;
  EXPECT_TRUE(regex.Search(subject, &session));
  EXPECT_TRUE(regex.Search(subject));
}

// Resources whose interpreter fails at once: PCRE2's machine code ignores the depth limit, so a
// search that succeeds with them ran as machine code.
class InterpreterRefusingContext : public IRegexContext {
 public:
  InterpreterRefusingContext() { pcre2_set_depth_limit_8(m_inner.GetMatchContext(), 1); }
  pcre2_match_context_8* GetMatchContext() override { return m_inner.GetMatchContext(); }
  pcre2_match_data_8* GetMatchData() override { return m_inner.GetMatchData(); }

 private:
  RegexContext m_inner;
};

TEST(RegexTest, AnchoredPatternsRunAsMachineCode) {
  InterpreterRefusingContext context;
  const std::string subject = Repeat("ab", 20) + "c";
  const std::string pattern = "(a|b)*c";
  EXPECT_EQ(RegexErrorOf([&] { Regex(pattern, Regex::kAnchored).Search(subject, &context); }),
            "Regex match error: -53 matching depth limit exceeded");
  EXPECT_TRUE(Regex(pattern, Regex::kAnchored | Regex::kJit).Search(subject, &context));
  EXPECT_TRUE(CompileRulePattern(pattern, true).Search(subject, &context));
  std::vector<std::string_view> groups;
  EXPECT_TRUE(CompileRulePattern(pattern, true).SearchAll(subject, &context, groups));
  EXPECT_EQ(groups, std::vector<std::string_view>{"b"});
}

TEST(RegexTest, ThreadsCompilingMachineCodeAtOnceAllSucceed) {
  constexpr int kThreads = 8;
  constexpr int kPatternsEach = 40;
  std::atomic<int> waiting{kThreads};
  std::atomic<int> compiled{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) {
      }
      RegexContext context;
      for (int i = 0; i < kPatternsEach; ++i) {
        const std::string word = "w" + std::to_string(t) + "x" + std::to_string(i);
        try {
          const Regex regex("(?i).*" + word + "[a-z]{0,9}", true);
          if (regex.Search("\n" + word + "abc", &context)) compiled.fetch_add(1);
        } catch (const std::exception& e) {
          ADD_FAILURE() << e.what();
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(compiled.load(), kThreads * kPatternsEach);
}

TEST(RegexTest, MovingKeepsTheCompiledPattern) {
  Regex first("x+", true);
  Regex second(std::move(first));
  EXPECT_TRUE(second.Search("axxb"));
  Regex third("y", false);
  third = std::move(second);
  EXPECT_TRUE(third.Search("axxb"));
  EXPECT_FALSE(third.Search("y"));
  std::vector<Regex> many;
  for (int i = 0; i < 20; ++i)
    many.push_back(CompileRulePattern(".*" + std::to_string(i) + ".*", true));
  EXPECT_TRUE(many[17].Search("a17b"));
}

}  // namespace
