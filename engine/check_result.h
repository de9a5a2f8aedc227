// phishing::CheckResult: the verdict of one page check and the details behind it, a plain value
// the HTML session keeps a copy of. Verdict names and the two predicates the sessions use.
#ifndef ENGINE_CHECK_RESULT_H_
#define ENGINE_CHECK_RESULT_H_

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/compiler/extra_fields.h"
#include "engine/compiler/rule_attributes.h"

namespace phishing {

enum Verdict : uint32_t {
  CLEAN = 0,
  PHISHING = 1,
  SILENT = 2,
  UNKNOWN = 3,      // the guarded part of the check failed
  UNSUPPORTED = 4,  // the page's content type is unknown
  SUSPICIOUS = 5,
  WHITELISTED = 6,
};

// The name of 0 to 6; "UNKNOWN" for every other value.
const char* VerdictToString(Verdict verdict);
// 1, 2, 5, 6.
bool IsPhishingDetected(Verdict verdict);
// 2, 5, 6.
bool IsSilentDetection(Verdict verdict);

struct CheckResult {
  struct TriggeredRule {
    std::string name;
    Color color = Color::Black;
    Volume volume = Volume::Loud;          // 1 also when the cloud made the rule silent
    Priority priority = Priority::Normal;  // 0 for V1 rules
  };

  using Texts = std::set<std::string>;

  Verdict verdict = CLEAN;
  Texts triggeredMatches;  // positive builtin matches, display names of V2 features
  std::vector<TriggeredRule> triggeredRules;
  std::map<ExtraFieldID, Texts> extraFields;
  std::map<std::string, Texts> triggeredItems;  // matched items of fired rules, by feature
  std::map<std::string, Texts> silentItems;     // silent matched items, by builtin match
};

}  // namespace phishing

#endif  // ENGINE_CHECK_RESULT_H_
