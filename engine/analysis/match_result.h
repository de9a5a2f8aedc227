// phishing::analysis::MatchResult and MatchResults: what the builtin matchers found on one page.
// The matches analyser fills one MatchResults per page before the rules are checked; the page
// check and both rule analysers then only read it, on the page's thread.
#ifndef ENGINE_ANALYSIS_MATCH_RESULT_H_
#define ENGINE_ANALYSIS_MATCH_RESULT_H_

#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "engine/builtin_match.h"
#include "engine/data_providers/data_provider.h"

namespace phishing {
namespace analysis {

struct MatchResult {
  Match::Value id = Match::matchNotSet;
  std::list<IDataProvider::Item> items;  // silent ones included, in the order found
  bool positive = false;                 // a non-silent item was found, or the matcher said so
};

// A rule's item flag from one match: 1 when any of its items is silent, else 0.
inline uint8_t FirstItemFlag(const MatchResult& result) {
  for (const IDataProvider::Item& item : result.items) {
    if (item.silent) return 1;
  }
  return 0;
}

// Keyed by builtin match name (or, for the template matcher, by template name), byte-wise order.
using MatchResults = std::map<std::string, MatchResult>;

}  // namespace analysis
}  // namespace phishing

#endif  // ENGINE_ANALYSIS_MATCH_RESULT_H_
