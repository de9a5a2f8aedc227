/*
 * Checks that asking for a match result creates a negative entry the first time and afterwards
 * hands back that same entry with its contents. The key is the match type's own name unless the
 * caller gives one.
 */
#include "engine/matcher.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace phishing {
namespace analysis {
namespace {

TEST(GetOrAddMatchResultTest, InsertsANegativeEntryOnceAndKeepsAnExistingOne) {
  MatchResults results;
  MatchResult& added = GetOrAddMatchResult(Match::matchHtmlByHash, results);
  EXPECT_EQ(added.id, Match::matchHtmlByHash);
  EXPECT_TRUE(added.items.empty());
  EXPECT_FALSE(added.positive);
  added.positive = true;
  added.items.emplace_back();

  MatchResult& again = GetOrAddMatchResult(Match::matchHtmlByHash, results);
  // Equal addresses prove that a reference to the stored entry is returned, not a copy, so changes
  // made through it last.
  EXPECT_EQ(&again, &added);
  EXPECT_TRUE(again.positive);
  EXPECT_EQ(again.items.size(), 1u);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results.begin()->first, "matchHtmlByHash");

  // Under a name of the caller's: a template's name.
  EXPECT_EQ(GetOrAddMatchResult(Match::matchNodeTemplate, "login", results).id,
            Match::matchNodeTemplate);
  EXPECT_EQ(results.count("login"), 1u);
  // An unset type has no name to file under; the call must throw before it inserts, so the count
  // stays at two.
  EXPECT_THROW(GetOrAddMatchResult(Match::matchNotSet, results), std::runtime_error);
  EXPECT_EQ(results.size(), 2u);
}

}  // namespace
}  // namespace analysis
}  // namespace phishing
