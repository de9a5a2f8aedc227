/*
 * Checks that substring providers sharing one automaton answer as each does when it scans alone.
 * The randomized tests give the same items to two sets of providers, combine one set and compare
 * what Ask returns for both; one test goes a level lower and compares index lists with a separate
 * automaton per member. The small tests pin down when a provider counts as combined and what a
 * later Add changes. Seeds are fixed, so a failing round comes back on the next run.
 */
#include "engine/data_providers/combined_substrings.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/data_providers/include.h"
#include "engine/data_providers/session_resources.h"
#include "engine/data_providers/tests/provider_items.h"

namespace phishing {
namespace data_providers {
namespace {

using namespace phishing::testing;  // NOLINT

// One lookup reduced to what is compared: the result, then values and silent flags in answer
// order, so a different order counts as a difference. Extra fields are not compared.
struct Answered {
  bool found = false;
  std::vector<std::string> values;
  std::vector<bool> silent;
  bool operator==(const Answered& other) const {
    return found == other.found && values == other.values && silent == other.silent;
  }
};

// Used by gtest when a comparison fails. Silent flags are not printed, so answers that differ only
// in them print alike.
std::ostream& operator<<(std::ostream& out, const Answered& answered) {
  out << (answered.found ? "found:" : "none:");
  for (const std::string& value : answered.values) out << " [" << value << "]";
  return out;
}

// Null `resources` selects plain Find, the path without a session. The list starts empty on each
// call, so no item carries over between lookups.
Answered Ask(const Include& include, const std::string& text, const ISessionResources* resources,
             uint32_t firstMatchOnly) {
  std::list<Item> out;
  Answered answered;
  answered.found = resources != nullptr
                       ? include.FindWithResources(text, resources, firstMatchOnly, out)
                       : include.Find(text, firstMatchOnly, out);
  for (const Item& item : out) {
    answered.values.push_back(item.value);
    answered.silent.push_back(item.silent);
  }
  return answered;
}

// Takes a modulo of mt19937, whose output the standard fixes, instead of a distribution, whose
// results may differ between standard libraries.
class RandomStrings {
 public:
  explicit RandomStrings(unsigned seed) : m_random(seed) {}
  // Both length bounds are inclusive: Make(0, 5, 3) gives zero to five letters out of a, b and c.
  std::string Make(size_t minLength, size_t maxLength, size_t letters) {
    std::string s(minLength + m_random() % (maxLength - minLength + 1), 'a');
    for (char& c : s) c = static_cast<char>('a' + m_random() % letters);
    return s;
  }
  // Answers a value in [0, bound); `bound` divides, so it must not be zero.
  uint32_t Below(uint32_t bound) { return static_cast<uint32_t>(m_random() % bound); }

 private:
  std::mt19937 m_random;
};

// Each member's part of a combined scan is what the member's own automaton finds, strings
// shared between members included.
TEST(CombinedSubstringsTest, AnswersWhatEachMembersAutomatonFinds) {
  RandomStrings random(5);
  for (int round = 0; round < 100; ++round) {
    std::vector<std::vector<std::string>> stores(1 + random.Below(5));
    std::vector<std::string> pool;
    // Short strings over three letters make repeats and shared suffixes common, and about one in
    // six is empty. Stores draw from this one pool, so they share strings and may hold one twice.
    for (int i = 0; i < 30; ++i) pool.push_back(random.Make(0, 5, 3));
    for (auto& store : stores) {
      // Zero is possible, so some members have no strings.
      const uint32_t count = random.Below(20);
      for (uint32_t i = 0; i < count; ++i) store.push_back(pool[random.Below(pool.size())]);
    }
    std::vector<std::vector<std::string_view>> views;
    for (const auto& store : stores) views.emplace_back(store.begin(), store.end());
    const CombinedSubstrings combined(views);
    ASSERT_EQ(combined.MemberCount(), stores.size());
    for (int lookup = 0; lookup < 10; ++lookup) {
      // Texts use four letters and the strings three, so a 'd' interrupts matches.
      const std::string text = random.Make(0, 40, 4);
      const std::vector<uint32_t> found = combined.FindAll(text);
      for (uint32_t member = 0; member < stores.size(); ++member) {
        // The range must hold the member's own list indexes, not positions in a joint list:
        // ascending, with equal strings answered by the first index.
        const auto [begin, end] = combined.Of(found, member);
        EXPECT_EQ(std::vector<uint32_t>(begin, end),
                  SubstringAutomaton(stores[member]).FindAll(text))
            << "round " << round << " member " << member << " text " << text;
      }
    }
  }
}

// Random lookups over several inclusion providers that share one automaton answer as each
// provider scanning alone: the same items in the same order, for both firstMatchOnly values,
// long and short texts, texts asked again within a check and texts rewritten in place.
TEST(CombinedSubstringsTest, CombinedProvidersAnswerAsProvidersScanningAlone) {
  RandomStrings random(17);
  for (int round = 0; round < 30; ++round) {
    const uint32_t providerCount = 1 + random.Below(5);
    std::vector<std::unique_ptr<Include>> combined;
    std::vector<std::unique_ptr<Include>> alone;
    std::vector<std::string> pool;
    for (int i = 0; i < 200; ++i) pool.push_back(random.Make(1, 8, 5));
    for (uint32_t p = 0; p < providerCount; ++p) {
      combined.push_back(std::make_unique<Include>());
      alone.push_back(std::make_unique<Include>());
      const uint32_t count = random.Below(80);
      for (uint32_t i = 0; i < count; ++i) {
        // Drawn once and added to both, so each pair holds the same strings and flags, added in
        // the same order.
        const Item item = MakeItem(pool[random.Below(pool.size())], random.Below(2) == 0);
        combined[p]->Add(item);
        alone[p]->Add(item);
      }
      // Pool strings have at least one letter, so the empty value is added separately, to about
      // one pair in eight.
      if (random.Below(8) == 0) {
        combined[p]->Add(MakeItem(""));
        alone[p]->Add(MakeItem(""));
      }
    }
    std::vector<Include*> members;
    for (auto& include : combined) {
      // Lookups are prepared before combining here; the last test prepares them afterwards, so
      // both orders are covered.
      include->PrepareLookups();
      members.push_back(include.get());
    }
    Include::Combine(members);

    std::vector<std::string> texts;
    for (int i = 0; i < 6; ++i) {
      texts.push_back(random.Below(2) == 0 ? random.Make(LookupMemo::kMinBytes, 3000, 5)
                                           : random.Make(0, 200, 5));
    }
    const SessionResources resources;
    for (int lookup = 0; lookup < 300; ++lookup) {
      // Between clears, 40 lookups on average share the memo, so what one provider's lookup leaves
      // there is present when another asks.
      if (random.Below(40) == 0) resources.GetLookupMemo()->Clear();
      std::string& text = texts[random.Below(texts.size())];
      // Changes one byte while address and size stay the same, so an answer kept for the old
      // content must not be reused. A 'b' (98) becomes 'c' (99), while an 'a' (97) becomes 96, a
      // byte no string holds.
      if (!text.empty() && random.Below(30) == 0) text[random.Below(text.size())] ^= 1;
      const uint32_t p = random.Below(providerCount);
      const uint32_t firstMatchOnly = random.Below(2);
      ASSERT_EQ(Ask(*combined[p], text, &resources, firstMatchOnly),
                Ask(*alone[p], text, nullptr, firstMatchOnly))
          << "round " << round << " provider " << p << " text size " << text.size();
    }
  }
}

// A provider given new strings after the shared automaton was built scans alone again, and
// within a check never answers what the shared scan found for its old strings.
TEST(CombinedSubstringsTest, AProviderChangedAfterCombiningScansItsOwnStrings) {
  Include first;
  Include second;
  first.Add(MakeItem("alpha"));
  second.Add(MakeItem("beta"));
  first.PrepareLookups();
  second.PrepareLookups();
  Include::Combine({&first, &second});
  EXPECT_TRUE(first.Combined());
  EXPECT_TRUE(second.Combined());

  // The padding takes the text past the memo's bound. "gamma" is in it before any provider holds
  // that string, so the Add below must change the answer for this same text.
  const std::string text = std::string(LookupMemo::kMinBytes, '.') + " alpha beta gamma";
  const SessionResources resources;
  EXPECT_EQ(Ask(first, text, &resources, 0).values, std::vector<std::string>{"alpha"});
  EXPECT_EQ(Ask(second, text, &resources, 0).values, std::vector<std::string>{"beta"});
  // While combined, the provider leaves no memo entry under its own address.
  EXPECT_EQ(resources.GetLookupMemo()->Find(&first, text), nullptr);

  first.Add(MakeItem("gamma"));
  EXPECT_FALSE(first.Combined());
  // The session still has its memo from the earlier lookups; an answer reused from them would lack
  // "gamma".
  EXPECT_EQ(Ask(first, text, &resources, 0).values, (std::vector<std::string>{"alpha", "gamma"}));
  EXPECT_EQ(Ask(second, text, &resources, 0).values, std::vector<std::string>{"beta"});
}

TEST(CombinedSubstringsTest, ALoneOrEmptyProviderIsNotCombined) {
  Include only;
  Include empty;
  only.Add(MakeItem("alpha"));
  // Only one of the two has strings, so there is nothing to share and neither becomes combined.
  Include::Combine({&only, &empty});
  EXPECT_FALSE(only.Combined());
  EXPECT_FALSE(empty.Combined());
}

TEST(CombinedSubstringsTest, AProviderWithMostOfTheStringsIsCombinedToo) {
  Include large;
  Include small1;
  Include small2;
  // Three of the five strings, more than the other two providers have together.
  for (const char* value : {"a", "b", "c"}) large.Add(MakeItem(value));
  small1.Add(MakeItem("d"));
  small2.Add(MakeItem("e"));
  Include::Combine({&small1, &large, &small2});
  EXPECT_TRUE(large.Combined());
  EXPECT_TRUE(small1.Combined());
  EXPECT_TRUE(small2.Combined());
  // Nothing here calls PrepareLookups, so Combine itself must leave the index built.
  EXPECT_TRUE(large.IndexBuilt());

  small1.Add(MakeItem("f"));
  // Combining again must take back the provider that was changed and accept members that were
  // combined before.
  Include::Combine({&small1, &large, &small2});
  EXPECT_TRUE(large.Combined());
  EXPECT_TRUE(small1.Combined());
}

// Providers sharing one automaton, one of them with most of the strings, answer as providers
// scanning alone for texts around the memo's bound, with and without a session, in every
// order of lookups.
TEST(CombinedSubstringsTest, AProviderWithMostOfTheStringsAnswersAsAlone) {
  RandomStrings random(29);
  std::vector<std::string> pool;
  for (int i = 0; i < 400; ++i) pool.push_back(random.Make(1, 6, 4));
  // The first provider gets 300 of 337 draws, about 89 percent; the third gets none and must stay
  // uncombined, yet its answers are compared too.
  const uint32_t counts[] = {300, 12, 0, 25};
  std::vector<std::unique_ptr<Include>> combined;
  std::vector<std::unique_ptr<Include>> alone;
  std::vector<Include*> members;
  for (const uint32_t count : counts) {
    combined.push_back(std::make_unique<Include>());
    alone.push_back(std::make_unique<Include>());
    for (uint32_t i = 0; i < count; ++i) {
      const Item item = MakeItem(pool[random.Below(pool.size())], random.Below(2) == 0);
      combined.back()->Add(item);
      alone.back()->Add(item);
    }
    members.push_back(combined.back().get());
  }
  Include::Combine(members);
  for (auto& include : combined) include->PrepareLookups();
  EXPECT_TRUE(combined[0]->Combined());
  EXPECT_FALSE(combined[2]->Combined());

  std::vector<std::string> texts = {"", "a", random.Make(1, 40, 4)};
  // One byte below the memo's bound, exactly at it, and 3000. The braced list needs a single
  // element type, hence size_t{3000}.
  for (const size_t size : {LookupMemo::kMinBytes - 1, LookupMemo::kMinBytes, size_t{3000}}) {
    texts.push_back(random.Make(size, size, 4));
  }
  const SessionResources resources;
  for (int lookup = 0; lookup < 400; ++lookup) {
    const std::string& text = texts[random.Below(texts.size())];
    const uint32_t p = random.Below(combined.size());
    const uint32_t firstMatchOnly = random.Below(2);
    // About half the lookups go without the session, so a text reaches a provider by both paths in
    // mixed order.
    const ISessionResources* session = random.Below(2) == 0 ? &resources : nullptr;
    ASSERT_EQ(Ask(*combined[p], text, session, firstMatchOnly),
              Ask(*alone[p], text, nullptr, firstMatchOnly))
        << "provider " << p << " text size " << text.size();
  }
}

}  // namespace
}  // namespace data_providers
}  // namespace phishing
