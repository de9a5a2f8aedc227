// The Sashimi texts as first written, through the handles' own accessors, one std::string a
// mark: kept for the tests to hold the faster walk of web_analysis/sashimi.cpp to the same texts.
#ifndef TESTING_WEB_ANALYSIS_SASHIMI_REFERENCE_H_
#define TESTING_WEB_ANALYSIS_SASHIMI_REFERENCE_H_

#include <string>
#include <utility>

#include "gumbo_query/document.h"

namespace web_testing {

// (lite, full), as web_analysis::MakeSashimi.
std::pair<std::string, std::string> ReferenceSashimi(const GumboQuery::CDocument& document);

}  // namespace web_testing

#endif  // TESTING_WEB_ANALYSIS_SASHIMI_REFERENCE_H_
