// Leaves for expression-tree tests: they count their calls, can record a feature record in the
// context, and can throw.
#ifndef ENGINE_LOGICAL_AST_TESTS_TEST_NODES_H_
#define ENGINE_LOGICAL_AST_TESTS_TEST_NODES_H_

#include <memory>
#include <stdexcept>
#include <string>

#include "engine/analysis/feature_info.h"
#include "engine/logical_ast/computer.h"
#include "engine/logical_ast/node.h"

namespace logical_ast {
namespace testing {

// A boolean leaf with a fixed outcome. It never looks at the page or the match results, so tests
// may pass null for both.
class RecordingLeaf : public BoolNode {
 public:
  enum class Action { kReturn, kThrow };

  RecordingLeaf(bool result, std::string record = "", Action action = Action::kReturn)
      : result_(result), record_(std::move(record)), action_(action) {}

  bool Evaluate(Computer* context, const PagePtr&,
                const phishing::analysis::MatchResults*) const override {
    // Comes first, so a call that throws is counted as well.
    ++*calls;
    if (action_ == Action::kThrow) throw std::runtime_error("leaf failed");
    // The context is used only when there is a record to add. A leaf without one can be evaluated
    // with a null context, a leaf with one cannot.
    if (!record_.empty()) {
      std::list<phishing::IDataProvider::Item> items(1);
      items.front().value = record_;
      Computer::FeatureInfos infos{phishing::MakeFeatureInfo(record_, std::move(items), false)};
      context->AppendTriggeredFeatures(std::move(infos));
    }
    return result_;
  }

  // Copy this pointer before moving the leaf into a tree; the copy stays readable even after the
  // tree is destroyed.
  std::shared_ptr<int> calls = std::make_shared<int>(0);

 private:
  bool result_;
  std::string record_;
  Action action_;
};

inline std::unique_ptr<RecordingLeaf> Leaf(bool result, std::string record = "") {
  return std::make_unique<RecordingLeaf>(result, std::move(record));
}

inline std::unique_ptr<RecordingLeaf> ThrowingLeaf() {
  return std::make_unique<RecordingLeaf>(false, "", RecordingLeaf::Action::kThrow);
}

// Pass the earlier size as `from` to get just the records added since. A `from` at or past the end
// gives an empty list.
inline std::vector<std::string> RecordNames(const Computer::FeatureInfos& infos, size_t from = 0) {
  std::vector<std::string> names;
  for (size_t i = from; i < infos.size(); ++i) names.push_back(infos[i]->GetName());
  return names;
}

}  // namespace testing
}  // namespace logical_ast

#endif  // ENGINE_LOGICAL_AST_TESTS_TEST_NODES_H_
