#include "engine/data_providers/substring_automaton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "testing/engine/reference_substring_automaton.h"

namespace phishing {
namespace data_providers {
namespace {

using Case = SubstringAutomaton::Case;
using phishing::testing::ReferenceSubstringAutomaton;

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return text;
}

std::vector<std::string> Lower(std::vector<std::string> texts) {
  for (std::string& text : texts) text = Lower(text);
  return texts;
}

// Random strings over `alphabet`, up to `maxLength` bytes.
class Strings {
 public:
  Strings(uint32_t seed, std::string alphabet) : m_random(seed), m_alphabet(std::move(alphabet)) {}
  std::string Next(size_t maxLength) {
    std::string s(m_random() % (maxLength + 1), '\0');
    for (char& c : s) c = m_alphabet[m_random() % m_alphabet.size()];
    return s;
  }
  uint32_t Draw(uint32_t bound) { return m_random() % bound; }

 private:
  std::mt19937 m_random;
  std::string m_alphabet;
};

// The table-driven automaton against the sorted-edge one over random stores and texts: small
// alphabets give deep suffix chains, a large one many classes; a dense budget of 0 leaves every
// state but the root sparse, 1 MiB makes small stores wholly dense.
TEST(SubstringAutomatonTest, AgreesWithTheReferenceAutomaton) {
  struct Setting {
    std::string alphabet;
    size_t maxPattern;
    size_t denseBytes;
  };
  std::string wide;
  for (int byte = 0; byte < 256; byte += 3) wide.push_back(static_cast<char>(byte));
  const Setting settings[] = {
      {"ab", 8, 0},
      {std::string("ab\0\xff", 4), 6, 0},
      {"abcdefghijkl", 5, 0},
      {"abcdefghijkl", 5, 64},
      {"abcd", 10, SubstringAutomaton::kDefaultDenseBytes},
      {wide, 4, 0},
      {wide, 4, 4096},
  };
  uint32_t seed = 1;
  for (const Setting& setting : settings) {
    Strings strings(seed++, setting.alphabet);
    for (int round = 0; round < 60; ++round) {
      std::vector<std::string> patterns;
      const uint32_t count = 1 + strings.Draw(120);
      for (uint32_t i = 0; i < count; ++i) patterns.push_back(strings.Next(setting.maxPattern));
      const SubstringAutomaton automaton(patterns, Case::kExact, setting.denseBytes);
      const ReferenceSubstringAutomaton reference(patterns);
      for (int lookup = 0; lookup < 20; ++lookup) {
        const std::string text = strings.Next(200);
        ASSERT_EQ(automaton.FindAll(text), reference.FindAll(text))
            << "alphabet size " << setting.alphabet.size() << ", round " << round;
      }
    }
  }
}

TEST(SubstringAutomatonTest, FoldedCaseAgreesWithTheReferenceOverLowerCase) {
  Strings strings(7, "aAbBkK1 \xc3\x84");
  for (int round = 0; round < 100; ++round) {
    std::vector<std::string> patterns;
    const uint32_t count = 1 + strings.Draw(60);
    for (uint32_t i = 0; i < count; ++i) patterns.push_back(strings.Next(5));
    const SubstringAutomaton automaton(patterns, Case::kAsciiFold, round % 2 == 0 ? 0 : 1 << 20);
    const ReferenceSubstringAutomaton reference(Lower(patterns));
    for (int lookup = 0; lookup < 20; ++lookup) {
      const std::string text = strings.Next(100);
      ASSERT_EQ(automaton.FindAll(text), reference.FindAll(Lower(text))) << "round " << round;
    }
  }
}

TEST(SubstringAutomatonTest, AnswersEachPatternOnceAndTheFirstOfEqualOnes) {
  const std::vector<std::string> patterns = {"her", "he", "", "she", "he", "hers", "x"};
  for (size_t denseBytes : {size_t{0}, SubstringAutomaton::kDefaultDenseBytes}) {
    const SubstringAutomaton automaton(patterns, Case::kExact, denseBytes);
    EXPECT_EQ(automaton.FindAll("ushers and she hers"), (std::vector<uint32_t>{0, 1, 2, 3, 5}));
    EXPECT_EQ(automaton.FindAll(""), std::vector<uint32_t>{2});
    EXPECT_EQ(automaton.FindAll("HERS"), std::vector<uint32_t>{2});
  }
  EXPECT_EQ(SubstringAutomaton(std::vector<std::string>{}).FindAll("any"), std::vector<uint32_t>{});
  const SubstringAutomaton folded(patterns, Case::kAsciiFold);
  EXPECT_EQ(folded.FindAll("HeRS"), (std::vector<uint32_t>{0, 1, 2, 5}));
}

// Long texts are scanned in four parts side by side: patterns across the cuts, near the ends
// and in the parts' overlaps are each found once.
TEST(SubstringAutomatonTest, LongTextsAnswerAsOneScan) {
  Strings strings(5, "ab");
  for (int round = 0; round < 12; ++round) {
    std::vector<std::string> patterns;
    for (int i = 0; i < 40; ++i) patterns.push_back(strings.Next(14) + "c" + strings.Next(6));
    patterns.push_back("a");
    const SubstringAutomaton automaton(patterns, Case::kExact, round % 2 == 0 ? 0 : 1 << 20);
    const ReferenceSubstringAutomaton reference(patterns);
    std::string text = strings.Next(30000) + strings.Next(40000);
    // Plant patterns across each quarter's cut and at both ends.
    for (size_t quarter = 0; quarter <= 4; ++quarter) {
      const std::string& planted = patterns[strings.Draw(40)];
      const size_t cut = text.size() / 4 * quarter;
      const size_t at = std::min(text.size() - planted.size(), cut - std::min(cut, size_t{3}));
      text.replace(at, planted.size(), planted);
    }
    ASSERT_EQ(automaton.FindAll(text), reference.FindAll(text)) << "round " << round;
  }
}

// The side-by-side scan over long texts, at dense budgets that leave the lanes moving between
// dense and sparse states and states with output: every lane agrees with one plain scan.
TEST(SubstringAutomatonTest, LongTextsAgreeWithTheReferenceAtEveryDenseBudget) {
  std::string wide;
  for (int byte = 0; byte < 256; byte += 5) wide.push_back(static_cast<char>(byte));
  uint32_t seed = 11;
  for (const std::string& alphabet : {std::string("abc"), std::string("aAbB\x80\xff"), wide}) {
    Strings strings(seed++, alphabet);
    for (const size_t denseBytes : {size_t{0}, size_t{256}, size_t{4096}, size_t{1} << 20}) {
      for (int round = 0; round < 4; ++round) {
        std::vector<std::string> patterns;
        const uint32_t count = 1 + strings.Draw(300);
        for (uint32_t i = 0; i < count; ++i) patterns.push_back(strings.Next(9));
        const SubstringAutomaton exact(patterns, Case::kExact, denseBytes);
        const SubstringAutomaton folded(patterns, Case::kAsciiFold, denseBytes);
        const ReferenceSubstringAutomaton reference(patterns);
        const ReferenceSubstringAutomaton lowerReference(Lower(patterns));
        for (int lookup = 0; lookup < 3; ++lookup) {
          const std::string text = strings.Next(6000) + strings.Next(3000);
          ASSERT_EQ(exact.FindAll(text), reference.FindAll(text))
              << "alphabet size " << alphabet.size() << ", dense bytes " << denseBytes;
          ASSERT_EQ(folded.FindAll(text), lowerReference.FindAll(Lower(text)))
              << "alphabet size " << alphabet.size() << ", dense bytes " << denseBytes;
        }
      }
    }
  }
}

// A deep state whose failure state has more edges than a state may inherit falls back to it:
// "ab" fails to "b", which has sixteen children.
TEST(SubstringAutomatonTest, DeepStatesWithManyInheritedEdgesStillAnswer) {
  std::vector<std::string> patterns = {"ab"};
  for (char c = 'c'; c < 'c' + 16; ++c) patterns.push_back(std::string("b") + c + "z");
  const SubstringAutomaton automaton(patterns, Case::kExact, 0);
  const ReferenceSubstringAutomaton reference(patterns);
  for (const std::string text : {"abcz", "abrz", "aabbkz", "abr", "xbcabdzbez"}) {
    EXPECT_EQ(automaton.FindAll(text), reference.FindAll(text)) << text;
  }
  EXPECT_GT(automaton.MemoryBytes(), 0u);
}

// A scan leaves no marks for the next one: texts that find most patterns alternate with short
// ones (empty, a hit in the last byte, bytes of 0x80 and above) on one automaton, and several
// threads scan one automaton at once.
TEST(SubstringAutomatonTest, ScansOneAfterAnotherAndAtOnceAnswerAlike) {
  Strings strings(23, std::string("ab\x80\xff", 4));
  std::vector<std::string> patterns;
  for (int i = 0; i < 400; ++i) patterns.push_back(strings.Next(6));
  const SubstringAutomaton automaton(patterns, Case::kExact, 4096);
  const ReferenceSubstringAutomaton reference(patterns);
  std::vector<std::string> texts;
  for (int i = 0; i < 40; ++i) {
    texts.push_back(strings.Next(3000) + strings.Next(3000));
    texts.push_back("");
    texts.push_back(strings.Next(12) + patterns[strings.Draw(400)]);
    texts.push_back(strings.Next(3));
  }
  for (const std::string& text : texts) {
    ASSERT_EQ(automaton.FindAll(text), reference.FindAll(text)) << text.size();
  }
  std::vector<std::vector<uint32_t>> expected;
  for (const std::string& text : texts) expected.push_back(reference.FindAll(text));
  std::vector<int> wrong(4, 0);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < wrong.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int pass = 0; pass < 3; ++pass) {
        for (size_t i = t; i < texts.size(); ++i) {
          if (automaton.FindAll(texts[i]) != expected[i]) ++wrong[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(wrong.size(), 0));
}

}  // namespace
}  // namespace data_providers
}  // namespace phishing
