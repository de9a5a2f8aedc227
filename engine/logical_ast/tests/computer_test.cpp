/*
 * Tests the evaluation context that runs rules, shares leaf results under string keys and gathers
 * the records of triggered features in one page list. Storing a result puts its records on that
 * list at once, while a later hit only prepares clones under the caller's name, which reach the
 * list when the rule run by EvaluateRule ends true. CachedLeaf plays the sharing leaf; Leaf and
 * ThrowingLeaf supply operands that record directly or throw. The list is compared by names, so
 * its order is tested along with its content.
 */
#include "engine/logical_ast/computer.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/logical_ast/operators.h"
#include "engine/logical_ast/tests/test_nodes.h"

namespace logical_ast {
namespace {

using testing::Leaf;
using testing::RecordNames;
using testing::ThrowingLeaf;
using Names = std::vector<std::string>;

Computer::FeatureInfos Records(std::initializer_list<const char*> names) {
  Computer::FeatureInfos infos;
  for (const char* name : names) {
    infos.push_back(phishing::MakeFeatureInfo(name, {}, false));
  }
  return infos;
}

// A leaf that shares its result through the cache, as custom features do: a hit reuses the
// cached value, a miss computes `result` and stores `record`.
class CachedLeaf : public BoolNode {
 public:
  CachedLeaf(std::string key, std::string name, bool result)
      : key_(std::move(key)), name_(std::move(name)), result_(result) {}

  bool Evaluate(Computer* context, const PagePtr&,
                const phishing::analysis::MatchResults*) const override {
    bool result = false;
    // On a hit the clones take name_, not the name of the leaf that stored the entry, so a test
    // can tell a hit from a miss by the record's name.
    if (context->FindCachedResult(key_, result, name_)) return result;
    ++*computed;
    // A false result is stored too, with no records, so that a later leaf with this key need not
    // compute it again.
    context->StoreCachedResult(key_, result_, result_ ? Records({"stored"}) : Records({}));
    return result_;
  }

  // Held through a pointer so that the const Evaluate can count its misses.
  std::shared_ptr<int> computed = std::make_shared<int>(0);

 private:
  std::string key_;
  std::string name_;
  bool result_;
};

TEST(ComputerTest, CacheHitsReportCachedValuesAndCloneRecordsUnderTheCallersName) {
  Computer context(nullptr);
  bool result = true;
  EXPECT_FALSE(context.FindCachedResult("absent", result, "n"));
  EXPECT_TRUE(result);  // untouched on a miss

  EXPECT_TRUE(context.StoreCachedResult("no", false, Records({})));
  EXPECT_TRUE(context.FindCachedResult("no", result, "n"));
  EXPECT_FALSE(result);

  EXPECT_TRUE(context.StoreCachedResult("yes", true, Records({"r1", "r2"})));
  // The records of a stored result are on the list even though no rule has run yet.
  EXPECT_EQ(RecordNames(context.GetTriggeredFeatures()), (Names{"r1", "r2"}));
  // A rule that reads the cached true and ends true gets the clones under its own name.
  class ReadsYes : public BoolNode {
    bool Evaluate(Computer* c, const PagePtr&,
                  const phishing::analysis::MatchResults*) const override {
      bool value = false;
      return c->FindCachedResult("yes", value, "caller") && value;
    }
  } reader;
  EXPECT_TRUE(context.EvaluateRule(reader, nullptr, nullptr));
  // Both stored records are cloned, one "caller" for each of r1 and r2, and the originals keep
  // their names.
  EXPECT_EQ(RecordNames(context.GetTriggeredFeatures()), (Names{"r1", "r2", "caller", "caller"}));
  // The rule's own records start at index 2, the length of the list when the rule began.
  EXPECT_EQ(context.GetRuleFeaturesBegin(), 2u);
}

TEST(ComputerTest, StoringAPresentKeyKeepsTheFirstEntryButStillRecords) {
  Computer context(nullptr);
  EXPECT_TRUE(context.StoreCachedResult("k", true, Records({"first"})));
  EXPECT_FALSE(context.StoreCachedResult("k", false, Records({"second"})));
  EXPECT_EQ(RecordNames(context.GetTriggeredFeatures()), (Names{"first", "second"}));
  bool result = false;
  // The hit must give the first entry's true; had the second store replaced it, the result would
  // be false.
  EXPECT_TRUE(context.FindCachedResult("k", result, "n"));
  EXPECT_TRUE(result);
}

TEST(ComputerTest, AFalseRuleDropsItsCloneRecordsButNotItsDirectOnes) {
  Computer context(nullptr);
  CachedLeaf producer("id", "p", true);
  EXPECT_TRUE(context.EvaluateRule(producer, nullptr, nullptr));
  EXPECT_EQ(RecordNames(context.GetTriggeredFeatures()), (Names{"stored"}));

  // Same identifier under AND with a false leaf that records directly.
  OperatorAnd falseRule(std::make_unique<CachedLeaf>("id", "q", true), Leaf(false, "direct"));
  // The cached true prepares a clone "q", then the right operand makes the rule false: the clone
  // is dropped, but "direct" was written straight to the list and stays.
  EXPECT_FALSE(context.EvaluateRule(falseRule, nullptr, nullptr));
  EXPECT_EQ(RecordNames(context.GetTriggeredFeatures()), (Names{"stored", "direct"}));

  OperatorAnd trueRule(std::make_unique<CachedLeaf>("id", "q", true), Leaf(true));
  EXPECT_TRUE(context.EvaluateRule(trueRule, nullptr, nullptr));
  // Reading from the start of the last rule skips "stored" and "direct". The name "q" also proves
  // a hit, since a miss would have added another "stored".
  EXPECT_EQ(RecordNames(context.GetTriggeredFeatures(), context.GetRuleFeaturesBegin()),
            (Names{"q"}));
  EXPECT_EQ(*producer.computed, 1);
}

TEST(ComputerTest, AFailedRuleLeavesNoCloneForTheNextRule) {
  Computer context(nullptr);
  CachedLeaf producer("id", "p", true);
  context.EvaluateRule(producer, nullptr, nullptr);

  // The left operand hits the cache and prepares a clone "stale" before the right one throws, so
  // the rule ends with a clone still waiting.
  OperatorAnd failing(std::make_unique<CachedLeaf>("id", "stale", true), ThrowingLeaf());
  EXPECT_THROW(context.EvaluateRule(failing, nullptr, nullptr), std::runtime_error);

  auto next = Leaf(true);
  // This rule is true, so a clone left over from the failed rule would be added to the list here.
  EXPECT_TRUE(context.EvaluateRule(*next, nullptr, nullptr));
  EXPECT_EQ(RecordNames(context.GetTriggeredFeatures()), (Names{"stored"}));
}

TEST(ComputerTest, WithoutIdentifiersEveryRecordArrivesAsComputed) {
  Computer context(nullptr);
  // Both operands are false, so the OR has to evaluate each of them, and their direct records stay
  // although the rule is false.
  OperatorOr rule(Leaf(false, "a"), Leaf(false, "b"));
  EXPECT_FALSE(context.EvaluateRule(rule, nullptr, nullptr));
  EXPECT_EQ(RecordNames(context.GetTriggeredFeatures()), (Names{"a", "b"}));
  context.AppendTriggeredFeatures(Records({"c"}));
  EXPECT_EQ(RecordNames(context.GetTriggeredFeatures()), (Names{"a", "b", "c"}));
}

// Finds and stores in random order, by key alone in one context and with ids standing for the
// keys (some calls by key alone) in the other: the same answers, records and rule lists.
TEST(ComputerTest, IdsStandingForKeysFindWhatTheKeysFind) {
  // The fixed seed makes each run repeat the same steps.
  std::mt19937 random(69);
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  const Names kKeys = {"a", "b", "c", "d"};
  std::vector<SharedName> ids;
  for (const std::string& key : kKeys) ids.push_back(std::make_shared<const std::string>(key));
  Computer byKey(nullptr);
  Computer byId(nullptr);
  std::string answersByKey;
  std::string answersById;
  for (int step = 0; step < 2000; ++step) {
    const size_t k = pick(kKeys.size());
    // About one step in four leaves the id out, so entries stored with an id are also looked up by
    // key alone, and the other way round.
    const bool withId = pick(4) != 0;
    if (pick(2) == 0) {
      const bool result = pick(2) == 0;
      const int records = static_cast<int>(pick(3));
      // Builds a new list for each context. It draws no random number, so both contexts get equal
      // records within a step.
      auto made = [&] {
        Computer::FeatureInfos infos;
        for (int r = 0; r < records; ++r) {
          infos.push_back(phishing::MakeFeatureInfo("r" + std::to_string(r), {}, false));
        }
        return infos;
      };
      answersByKey += byKey.StoreCachedResult(kKeys[k], result, made()) ? "S" : "s";
      answersById += (withId ? byId.StoreCachedResult(kKeys[k], ids[k], result, made())
                             : byId.StoreCachedResult(kKeys[k], result, made()))
                         ? "S"
                         : "s";
    } else {
      // Within a rule, so that the clones of a hit reach the page list.
      class Finds : public BoolNode {
       public:
        Finds(const std::string& key, const SharedName* id, std::string& answers)
            : key_(key), id_(id), answers_(answers) {}
        bool Evaluate(Computer* context, const PagePtr&,
                      const phishing::analysis::MatchResults*) const override {
          bool result = false;
          const bool hit = id_ != nullptr ? context->FindCachedResult(key_, *id_, result, "hit")
                                          : context->FindCachedResult(key_, result, "hit");
          answers_ += hit ? (result ? "T" : "F") : "-";
          // The rule is true even on a miss or a cached false, so that the clones of a hit are
          // never dropped.
          return true;
        }

       private:
        const std::string& key_;
        const SharedName* id_;
        std::string& answers_;
      };
      byKey.EvaluateRule(Finds(kKeys[k], nullptr, answersByKey), nullptr, nullptr);
      byId.EvaluateRule(Finds(kKeys[k], withId ? &ids[k] : nullptr, answersById), nullptr, nullptr);
    }
  }
  EXPECT_EQ(answersById, answersByKey);
  EXPECT_EQ(RecordNames(byId.GetTriggeredFeatures()), RecordNames(byKey.GetTriggeredFeatures()));
  // Guards against an empty comparison: at least one hit must have returned true.
  EXPECT_NE(answersByKey.find('T'), std::string::npos);
}

TEST(ComputerTest, HandsOutTheSessionResources) {
  EXPECT_EQ(Computer(nullptr).GetSessionResources(), nullptr);
  struct Resources {};
  auto held = std::make_shared<Resources>();
  // This shared_ptr shares ownership with held but carries the address under the interface type.
  // The test only compares that address and calls nothing through it.
  std::shared_ptr<phishing::ISessionResources> resources(
      held, reinterpret_cast<phishing::ISessionResources*>(held.get()));
  Computer context(std::move(resources));
  EXPECT_EQ(static_cast<void*>(context.GetSessionResources()), static_cast<void*>(held.get()));
}

}  // namespace
}  // namespace logical_ast
