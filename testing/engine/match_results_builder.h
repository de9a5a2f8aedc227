// Test helper: builds phishing::analysis::MatchResults one builtin match at a time.
//   MatchResultsBuilder().Add(Match::matchTrustedDomain, true, {"bank.example"}).Build()
#ifndef TESTING_ENGINE_MATCH_RESULTS_BUILDER_H_
#define TESTING_ENGINE_MATCH_RESULTS_BUILDER_H_

#include <initializer_list>
#include <string>
#include <utility>

#include "engine/analysis/match_result.h"
#include "testing/engine/provider_item.h"

namespace phishing {
namespace testing {

class MatchResultsBuilder {
 public:
  // Keyed by the match's name; items are non-silent unless given as {value, true}.
  MatchResultsBuilder& Add(Match::Value id, bool positive,
                           std::initializer_list<std::pair<std::string, bool>> items = {}) {
    return AddNamed(Match::ToString(id), id, positive, items);
  }

  MatchResultsBuilder& AddNamed(const std::string& key, Match::Value id, bool positive,
                                std::initializer_list<std::pair<std::string, bool>> items = {}) {
    analysis::MatchResult& result = results_[key];
    result.id = id;
    result.positive = positive;
    for (const auto& [value, silent] : items) result.items.push_back(MakeItem(value, silent));
    return *this;
  }

  analysis::MatchResults Build() const { return results_; }

 private:
  analysis::MatchResults results_;
};

}  // namespace testing
}  // namespace phishing

#endif  // TESTING_ENGINE_MATCH_RESULTS_BUILDER_H_
