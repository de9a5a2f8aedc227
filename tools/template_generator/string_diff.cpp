/*
 * Reduces two key sequences to runs of changes and then to counters that can be held against
 * limits. Diff gets the edit script from dtl and CollapseChanges folds it, CountChanges sums the
 * runs up, and IsWithin compares the sums. Each step takes the previous one's result by reference
 * and keeps no state.
 */
#include "tools/template_generator/string_diff.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "utils/message_builder.h"

namespace web_analysis {
namespace classification {
namespace strings {

namespace {

// Indexed by dtl's edit type + 1.
constexpr std::array<ChangeType, 3> kChangeTypes = {Deleted, Common, Added};

Change OpenChange(const EditScript::value_type& entry) {
  Change change;
  change.type = ToChangeType(entry.second.type);
  // The entry that opens a run counts as its first key; CollapseChanges adds one for each further
  // entry.
  change.length = 1;
  // A common entry's before-index counts from 1; nothing reads the others' positions.
  if (change.type == Common && entry.second.beforeIdx > 0) {
    change.position = static_cast<uint64_t>(entry.second.beforeIdx - 1);
  }
  return change;
}

// Added runs of 2 and 5 and a deleted run of 3 give addedCount 2, addedMaxLength 5, addedLength 7,
// and over both types changedCount 3 and changedLength 10.
void CountRun(uint64_t length, uint64_t& count, uint64_t& maxLength, uint64_t& total,
              Counters& counters) {
  ++count;
  maxLength = std::max(maxLength, length);
  total += length;
  ++counters.changedCount;
  counters.changedLength += length;
}

}  // namespace

std::vector<Change> Diff(const Keys& first, const Keys& second) {
  // Pages of one structure, the usual pair of a corpus: the script holds every key as common,
  // one run, which needs no script.
  if (first == second) {
    // Two empty sequences give no run at all, as an empty script does, rather than a common run of
    // length 0.
    if (first.empty()) return {};
    return {Change{0, first.size(), Common}};
  }
  dtl::Diff<std::string, Keys> diff(first, second);
  // The script exists only after compose(), so this must come before getSes().
  diff.compose();
  return CollapseChanges(diff.getSes().getSequence());
}

ChangeType ToChangeType(int32_t editType) {
  // The check keeps the index below inside the table: -1 maps to 0, 0 to 1 and +1 to 2.
  if (editType < -1 || editType > 1) {
    throw std::runtime_error(
        MessageBuilder().Append("Incorrect type: ").AppendNumber(editType).TakeText());
  }
  return kChangeTypes[static_cast<size_t>(editType + 1)];
}

// Entry types -1, -1, 0, 0, +1 become Deleted of length 2, Common of length 2 at position 2
// (before-index 3), and Added of length 1.
std::vector<Change> CollapseChanges(const EditScript& script) {
  std::vector<Change> changes;
  if (script.empty()) return changes;
  Change current = OpenChange(script.front());
  for (size_t i = 1; i < script.size(); ++i) {
    if (ToChangeType(script[i].second.type) == current.type) {
      ++current.length;
      continue;
    }
    changes.push_back(current);
    current = OpenChange(script[i]);
  }
  // The loop stores a run only when the next one opens, so the last is still pending here.
  changes.push_back(current);
  return changes;
}

Counters CountChanges(const std::vector<Change>& changes) {
  Counters counters;
  for (const Change& change : changes) {
    if (change.type == Added) {
      CountRun(change.length, counters.addedCount, counters.addedMaxLength, counters.addedLength,
               counters);
    } else if (change.type == Deleted) {
      CountRun(change.length, counters.deletedCount, counters.deletedMaxLength,
               counters.deletedLength, counters);
    }
  }
  return counters;
}

// Limits are inclusive and all must hold. A limit left at 0 forbids that change and does not mean
// unlimited.
bool IsWithin(const Counters& counters, const Counters& limits) {
  return counters.addedCount <= limits.addedCount && counters.deletedCount <= limits.deletedCount &&
         counters.changedCount <= limits.changedCount &&
         counters.addedMaxLength <= limits.addedMaxLength &&
         counters.deletedMaxLength <= limits.deletedMaxLength &&
         counters.addedLength <= limits.addedLength &&
         counters.deletedLength <= limits.deletedLength &&
         counters.changedLength <= limits.changedLength;
}

}  // namespace strings
}  // namespace classification
}  // namespace web_analysis
