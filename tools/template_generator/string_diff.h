// Differences of two key sequences (the relative node keys of two pages): dtl's shortest edit
// script folded into runs of common, added and deleted keys, and the counters that summarise
// them. Free functions without state; any thread may call them on values it holds.
#ifndef TOOLS_TEMPLATE_GENERATOR_STRING_DIFF_H_
#define TOOLS_TEMPLATE_GENERATOR_STRING_DIFF_H_

#include <cstdint>
#include <dtl/dtl.hpp>
#include <string>
#include <utility>
#include <vector>

namespace web_analysis {
namespace classification {
namespace strings {

enum ChangeType : uint32_t {
  Common = 0,   // keys of both sequences
  Added = 1,    // keys of the second sequence only
  Deleted = 2,  // keys of the first sequence only
};

// One run of consecutive script entries of one type.
struct Change {
  // Common runs: index from 0 of the run's first key in the first sequence; unused otherwise.
  uint64_t position = 0;
  uint64_t length = 0;
  ChangeType type = Common;
};

// Summary of a change list; also used as a set of upper limits. Common runs count nowhere.
struct Counters {
  uint64_t addedCount = 0;
  uint64_t deletedCount = 0;
  uint64_t changedCount = 0;
  uint64_t addedMaxLength = 0;
  uint64_t deletedMaxLength = 0;
  uint64_t addedLength = 0;
  uint64_t deletedLength = 0;
  uint64_t changedLength = 0;
};

using Keys = std::vector<std::string>;
// dtl's script entries: key, before-index and after-index from 1 (0 where absent), edit type.
using EditScript = std::vector<std::pair<std::string, dtl::elemInfo>>;

// The runs of dtl's shortest edit script of `first` against `second`, from both starts to both
// ends; neighbouring runs differ in type. Which of several shortest scripts, and the order of
// neighbouring deletions and additions, is dtl's choice.
std::vector<Change> Diff(const Keys& first, const Keys& second);

// dtl's edit type (-1 deleted, 0 common, +1 added); throws std::runtime_error
// "Incorrect type: N" for any other value.
ChangeType ToChangeType(int32_t editType);

// Folds consecutive entries of one type into one change.
std::vector<Change> CollapseChanges(const EditScript& script);

Counters CountChanges(const std::vector<Change>& changes);

// Every counter at most its limit.
bool IsWithin(const Counters& counters, const Counters& limits);

}  // namespace strings
}  // namespace classification
}  // namespace web_analysis

#endif  // TOOLS_TEMPLATE_GENERATOR_STRING_DIFF_H_
