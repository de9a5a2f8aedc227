#include "utils/regex/caseless_find.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "utils/regex/regex.h"

namespace {

using utils::regex::pcre2::CaselessFind;
using utils::regex::pcre2::CaselessFold;
using utils::regex::pcre2::CheckCaselessPattern;
using utils::regex::pcre2::CheckPattern;
using utils::regex::pcre2::Escape;
using utils::regex::pcre2::kCaselessCheckFreeBytes;
using utils::regex::pcre2::Regex;

using Class = std::vector<char32_t>;

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Utf8(const std::vector<char32_t>& codePoints) {
  std::string text;
  for (char32_t c : codePoints) AppendUtf8(c, text);
  return text;
}

// The code point of each capture that `pattern` matches in `subject` (one code point each).
std::vector<char32_t> Matches(const Regex& pattern, std::string_view subject) {
  std::vector<std::string_view> views;
  pattern.SearchAll(subject, views);
  std::vector<char32_t> found;
  for (std::string_view view : views) {
    const auto byte = [&](size_t i) { return static_cast<char32_t>(view[i] & 0xFF); };
    static constexpr char32_t kLeadMask[] = {0x7F, 0x1F, 0x0F, 0x07};
    char32_t c = byte(0) & kLeadMask[view.size() - 1];
    for (size_t i = 1; i < view.size(); ++i) c = (c << 6) | (byte(i) & 0x3F);
    found.push_back(c);
  }
  return found;
}

std::string CodePointEscape(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof(text), "\\x{%x}", static_cast<unsigned>(c));
  return text;
}

// PCRE2's caseless classes, asked of PCRE2 through the wrapper: every code point that is cased
// or changes under case mapping or folding is searched for, as a caseless one-character
// pattern, among all of them; the answers must form a partition, and no other code point may
// match any of them (PCRE2 takes its case pairs and sets from Unicode's mappings and foldings,
// whose code points all carry these properties). Classes of one member are left out.
std::vector<Class> ClassesFromPcre2() {
  std::string universe;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c < 0xD800 || c > 0xDFFF) AppendUtf8(c, universe);
  }
  const std::vector<char32_t> cased =
      Matches(Regex(R"re(([\p{Cased}\p{CWCM}\p{CWCF}]))re", Regex::kJit), universe);
  const std::string casedText = Utf8(cased);

  std::map<char32_t, std::set<char32_t>> matches;
  for (char32_t c : cased) {
    const std::vector<char32_t> found =
        Matches(Regex("(?i)(" + CodePointEscape(c) + ")", false), casedText);
    matches[c] = std::set<char32_t>(found.begin(), found.end());
  }
  std::set<Class> classes;
  for (const auto& [c, members] : matches) {
    EXPECT_EQ(members.count(c), 1u) << std::hex << c;
    for (char32_t member : members) {
      EXPECT_EQ(matches[member], members) << std::hex << c << " and " << member;
    }
    if (members.size() > 1) classes.emplace(members.begin(), members.end());
  }

  std::string others = "(?i)([";
  for (size_t i = 0; i <= cased.size(); ++i) {
    const char32_t from = i == 0 ? 0 : cased[i - 1] + 1;
    const char32_t to = i == cased.size() ? 0x110000 : cased[i];
    if (from < to) others += CodePointEscape(from) + "-" + CodePointEscape(to - 1);
  }
  others += "])";
  EXPECT_TRUE(Matches(Regex(others, false), casedText).empty());
  return std::vector<Class>(classes.begin(), classes.end());
}

// With MARDEL_UPDATE_CASE_TABLE naming utils/regex/caseless_classes.inc, the test writes the
// classes there after a PCRE2 update changed them; review the diff.
void WriteTable(const std::vector<Class>& classes, const char* path) {
  FILE* file = std::fopen(path, "w");
  ASSERT_NE(file, nullptr) << path;
  std::fprintf(file,
               "// PCRE2's caseless classes of more than one code point, one a line, each ended "
               "by 0.\n// Written by utils/tests/caseless_find_test.cpp "
               "(MARDEL_UPDATE_CASE_TABLE=<this file>).\n");
  for (const Class& members : classes) {
    for (char32_t c : members) std::fprintf(file, "0x%04x, ", static_cast<unsigned>(c));
    std::fprintf(file, "0,\n");
  }
  std::fclose(file);
}

TEST(CaselessFindTest, FoldsAsPcre2MatchesCaselessly) {
  const std::vector<Class> classes = ClassesFromPcre2();
  if (const char* path = std::getenv("MARDEL_UPDATE_CASE_TABLE")) WriteTable(classes, path);
  std::vector<bool> inClass(0x110000, false);
  for (const Class& members : classes) {
    for (char32_t c : members) {
      EXPECT_EQ(CaselessFold(c), members.front()) << std::hex << c;
      inClass[c] = true;
    }
  }
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (!inClass[c] && CaselessFold(c) != c) ADD_FAILURE() << std::hex << c;
  }
}

// The search as it was: the escaped text after "(?i)", searched with the wrapper.
bool RegexFind(const std::string& what, const std::string& subject) {
  return Regex("(?i)" + Escape(what), false).Search(subject);
}

TEST(CaselessFindTest, Cases) {
  struct Case {
    std::string what;
    std::string subject;
    bool found;
  };
  const Case cases[] = {
      {"PAY", "please pay now", true},
      {"k", "\xE2\x84\xAA", true},                     // the Kelvin sign is in k's case set
      {"\xC5\xBF", "S", true},                         // long s
      {"\xCF\x82", "\xCE\xA3", true},                  // final sigma, capital sigma
      {"\xC3\x9F", "\xE1\xBA\x9E", true},              // sharp s, capital sharp s
      {"\xC3\x9F", "ss", false},                       // no multi-character folding
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", true},  // Deseret
      {"ab",
       "a\x80"
       "b",
       false},  // an invalid byte matches nothing
      {"ab",
       "\xE2\x82"
       "ab",
       true},  // a cut sequence ends before the match
      {"a.b", "axb", false},
      {"", "", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CaselessFind(c.what, c.subject), c.found) << c.what << " in " << c.subject;
    EXPECT_EQ(RegexFind(c.what, c.subject), c.found) << c.what << " in " << c.subject;
  }
}

// Random texts over letters with several cases, escaped characters, characters of one to four
// bytes and malformed sequences; the subject often holds a near copy of the text in other cases.
TEST(CaselessFindTest, AgreesWithTheRegexSearch) {
  // Characters grouped by case, as a hint for the near copies; PCRE2 decides.
  const std::vector<std::vector<std::string>> groups = {
      {"a", "A"},
      {"k", "K", "\xE2\x84\xAA"},
      {"s", "S", "\xC5\xBF"},
      {"i", "I"},
      {"\xC4\xB0"},
      {"\xC4\xB1"},
      {"\xC3\xA9", "\xC3\x89"},
      {"\xC3\x9F", "\xE1\xBA\x9E"},
      {"\xCF\x83", "\xCF\x82", "\xCE\xA3"},
      {"\xC2\xB5", "\xCE\xBC", "\xCE\x9C"},
      {"\xD0\xB2", "\xD0\x92", "\xE1\xB2\x80"},
      {"\xE2\x85\xA0", "\xE2\x85\xB0"},
      {"\xCD\x85", "\xCE\xB9", "\xCE\x99", "\xE1\xBE\xBE"},
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},
      {"\xF0\x9F\x98\x80"},
      {"\xEF\xBF\xBE"},
      {"."},
      {"\\"},
      {"("},
      {"*"},
      {std::string(1, '\0')}};
  const std::vector<std::string> malformed = {"\x80",         "\xC0\xAF",         "\xED\xA0\x80",
                                              "\xFF",         "\xF4\x90\x80\x80", "\xE2\x82",
                                              "\xF0\x9F\x98", "\xE0\x81\x81"};  // an overlong 'A'
  std::mt19937 random(20240611);
  const auto below = [&](size_t n) {
    return std::uniform_int_distribution<size_t>(0, n - 1)(random);
  };
  const auto chance = [&](size_t percent) { return below(100) < percent; };
  const auto anyOf = [&](const std::vector<std::string>& group) {
    return group[below(group.size())];
  };
  int found = 0;
  for (int round = 0; round < 20000; ++round) {
    std::vector<size_t> what(1 + below(6));
    for (size_t& group : what) group = below(groups.size());
    std::string whatText;
    for (size_t group : what) whatText += anyOf(groups[group]);
    std::string subject;
    for (size_t piece = below(15); piece > 0; --piece) {
      if (chance(20)) {
        for (size_t group : what) {
          subject += anyOf(groups[chance(90) ? group : below(groups.size())]);
          if (chance(3)) subject += anyOf(malformed);
        }
      } else {
        subject += chance(10) ? anyOf(malformed) : anyOf(groups[below(groups.size())]);
      }
    }
    const bool expected = RegexFind(whatText, subject);
    found += expected;
    ASSERT_EQ(CaselessFind(whatText, subject), expected) << whatText << " in " << subject;
  }
  EXPECT_GT(found, 2000);  // both answers are well covered
}

// The error text of a check, empty when it passes.
template <typename Check>
std::string ErrorOf(Check check) {
  try {
    check();
  } catch (const utils::regex::pcre2::Exception& error) {
    return error.what();
  }
  return "";
}

void ExpectChecksAsTheCompile(const std::string& what) {
  const std::string compiled = ErrorOf([&] { CheckPattern("(?i)" + Escape(what)); });
  ASSERT_EQ(ErrorOf([&] { CheckCaselessPattern(what); }), compiled)
      << what.size() << " bytes: " << what.substr(0, 64);
}

// The bound's premise: every code point, in texts of the bound's length, compiles, and so do the
// densest texts (letters of a case set) at several times the bound.
TEST(CaselessFindTest, TextsWithinTheBoundCompile) {
  std::string text;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string next;
    AppendUtf8(c, next);
    if (text.size() + next.size() > kCaselessCheckFreeBytes) {
      ASSERT_EQ(ErrorOf([&] { CheckPattern("(?i)" + Escape(text)); }), "") << std::hex << c;
      text.clear();
    }
    text += next;
  }
  for (const std::string& dense : {std::string("K"), std::string("\xE2\x84\xAA"), std::string("s"),
                                   std::string("\xCE\xB9"), std::string(".")}) {
    std::string repeated;
    while (repeated.size() + dense.size() <= 5 * kCaselessCheckFreeBytes) repeated += dense;
    EXPECT_EQ(ErrorOf([&] { CheckPattern("(?i)" + Escape(repeated)); }), "") << dense;
  }
  EXPECT_NE(ErrorOf([&] { CheckPattern("(?i)" + Escape(std::string(30000, 'K'))); }), "");
}

// Random texts of every byte value, well-formed or not, up to beyond the length PCRE2 refuses:
// the check without a compile fails exactly when the compile does, with its text.
TEST(CaselessFindTest, CheckAnswersAsTheCompile) {
  const std::vector<std::string> malformed = {"\x80",
                                              "\xBF",
                                              "\xC0\x80",
                                              "\xC1\xBF",
                                              "\xE0\x80\x80",
                                              "\xE0\x9F\xBF",
                                              "\xF0\x80\x80\x80",
                                              "\xF0\x8F\xBF\xBF",
                                              "\xED\xA0\x80",
                                              "\xED\xBF\xBF",
                                              "\xF4\x90\x80\x80",
                                              "\xF5\x80\x80\x80",
                                              "\xF8\x88\x80\x80\x80",
                                              "\xFC\x84\x80\x80\x80\x80",
                                              "\xFE",
                                              "\xFF",
                                              "\xC3",
                                              "\xE2\x82",
                                              "\xF0\x9F\x98",
                                              "\xC3\x41",
                                              "\xE2\x41\x82"};
  std::mt19937 random(20261228);
  const auto below = [&](size_t n) {
    return std::uniform_int_distribution<size_t>(0, n - 1)(random);
  };
  const auto codePoint = [&]() -> char32_t {
    static constexpr char32_t kTops[] = {0x7F, 0x7FF, 0xFFFF, 0x10FFFF};
    for (;;) {
      const char32_t c = static_cast<char32_t>(below(kTops[below(4)] + 1));
      if (c < 0xD800 || c > 0xDFFF) return c;
    }
  };
  const size_t kLengths[] = {
      8, 64, kCaselessCheckFreeBytes - 3, kCaselessCheckFreeBytes + 1, 21840, 21850, 30000};
  for (int round = 0; round < 3000; ++round) {
    const size_t length = round % 20 != 0 ? below(kLengths[round % 2]) : kLengths[below(7)];
    const size_t flaws = below(4) == 0 ? 1 + below(3) : 0;
    const int kind = static_cast<int>(below(3));  // ASCII, any well-formed, any byte
    std::string what;
    while (what.size() < length) {
      if (kind == 0) {
        what += static_cast<char>(below(0x80));
      } else if (kind == 1) {
        AppendUtf8(codePoint(), what);
      } else {
        what += static_cast<char>(below(0x100));
      }
    }
    for (size_t i = 0; i < flaws; ++i) {
      what.insert(below(what.size() + 1), malformed[below(malformed.size())]);
    }
    if (below(10) == 0 && !what.empty()) what.resize(what.size() - 1);  // a cut last sequence
    ExpectChecksAsTheCompile(what);
  }
  // Every byte alone, and the texts an escape could break.
  for (int byte = 0; byte < 0x100; ++byte)
    ExpectChecksAsTheCompile(std::string(1, static_cast<char>(byte)));
  for (const std::string& what :
       {std::string("\\E"), std::string("\\Q"), std::string("a\\"), std::string("\\"),
        std::string("(?"), std::string("(*UTF)"), std::string("\0\0", 2), std::string(30000, 'K'),
        std::string("\xEF\xBF\xBF\xF4\x8F\xBF\xBF")}) {
    ExpectChecksAsTheCompile(what);
  }
}

}  // namespace
