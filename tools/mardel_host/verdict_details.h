// The verdict details as the scan prints them: the six answers of a verdict-information
// provider (slots 3 to 8), one block each. Main thread only.
#ifndef TOOLS_MARDEL_HOST_VERDICT_DETAILS_H_
#define TOOLS_MARDEL_HOST_VERDICT_DETAILS_H_

#include <ostream>
#include <string>
#include <vector>

#include "host_api/uf/verdict_info_provider.h"

namespace mardel_host {

struct VerdictDetails {
  std::string verdict;  // the VerdictInfo's verdict text; empty for the null session's provider
  std::vector<std::string> rules;  // the names of the triggered rules
  // The first slot that failed, with its code and name; empty when none did (eNotFound, "no web
  // data", is an answer).
  std::string failure;
};

// Prints each slot's result code and, when it is sOk, its record; sFalse and eNotFound are
// printed as the answers they are.
VerdictDetails PrintVerdictDetails(
    uf::services::anti_phishing::heuristic::IHeuristicVerdictInfoProvider* provider,
    std::ostream& out);

}  // namespace mardel_host

#endif  // TOOLS_MARDEL_HOST_VERDICT_DETAILS_H_
