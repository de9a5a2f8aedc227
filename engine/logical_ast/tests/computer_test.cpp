#include "engine/logical_ast/computer.h"

#include <gtest/gtest.h>

#include <memory>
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
    if (context->FindCachedResult(key_, result, name_)) return result;
    ++*computed;
    context->StoreCachedResult(key_, result_, result_ ? Records({"stored"}) : Records({}));
    return result_;
  }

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
  EXPECT_EQ(RecordNames(context.GetTriggeredFeatures()), (Names{"r1", "r2", "caller", "caller"}));
  EXPECT_EQ(context.GetRuleFeaturesBegin(), 2u);
}

TEST(ComputerTest, StoringAPresentKeyKeepsTheFirstEntryButStillRecords) {
  Computer context(nullptr);
  EXPECT_TRUE(context.StoreCachedResult("k", true, Records({"first"})));
  EXPECT_FALSE(context.StoreCachedResult("k", false, Records({"second"})));
  EXPECT_EQ(RecordNames(context.GetTriggeredFeatures()), (Names{"first", "second"}));
  bool result = false;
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
  EXPECT_FALSE(context.EvaluateRule(falseRule, nullptr, nullptr));
  EXPECT_EQ(RecordNames(context.GetTriggeredFeatures()), (Names{"stored", "direct"}));

  OperatorAnd trueRule(std::make_unique<CachedLeaf>("id", "q", true), Leaf(true));
  EXPECT_TRUE(context.EvaluateRule(trueRule, nullptr, nullptr));
  EXPECT_EQ(RecordNames(context.GetTriggeredFeatures(), context.GetRuleFeaturesBegin()),
            (Names{"q"}));
  EXPECT_EQ(*producer.computed, 1);
}

TEST(ComputerTest, AFailedRuleLeavesNoCloneForTheNextRule) {
  Computer context(nullptr);
  CachedLeaf producer("id", "p", true);
  context.EvaluateRule(producer, nullptr, nullptr);

  OperatorAnd failing(std::make_unique<CachedLeaf>("id", "stale", true), ThrowingLeaf());
  EXPECT_THROW(context.EvaluateRule(failing, nullptr, nullptr), std::runtime_error);

  auto next = Leaf(true);
  EXPECT_TRUE(context.EvaluateRule(*next, nullptr, nullptr));
  EXPECT_EQ(RecordNames(context.GetTriggeredFeatures()), (Names{"stored"}));
}

TEST(ComputerTest, WithoutIdentifiersEveryRecordArrivesAsComputed) {
  Computer context(nullptr);
  OperatorOr rule(Leaf(false, "a"), Leaf(false, "b"));
  EXPECT_FALSE(context.EvaluateRule(rule, nullptr, nullptr));
  EXPECT_EQ(RecordNames(context.GetTriggeredFeatures()), (Names{"a", "b"}));
  context.AppendTriggeredFeatures(Records({"c"}));
  EXPECT_EQ(RecordNames(context.GetTriggeredFeatures()), (Names{"a", "b", "c"}));
}

TEST(ComputerTest, HandsOutTheSessionResources) {
  EXPECT_EQ(Computer(nullptr).GetSessionResources(), nullptr);
  struct Resources {};
  auto held = std::make_shared<Resources>();
  std::shared_ptr<phishing::ISessionResources> resources(
      held, reinterpret_cast<phishing::ISessionResources*>(held.get()));
  Computer context(std::move(resources));
  EXPECT_EQ(static_cast<void*>(context.GetSessionResources()), static_cast<void*>(held.get()));
}

}  // namespace
}  // namespace logical_ast
