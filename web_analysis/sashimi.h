// Sashimi: the structure fingerprint of a parsed page, the opening and closing marks of every
// element and comment below the root in document order, without any text. The full text also
// lists every element's attribute names; the lite text does not. Free function without state;
// any thread may call it on a document it holds.
#ifndef WEB_ANALYSIS_SASHIMI_H_
#define WEB_ANALYSIS_SASHIMI_H_

#include <string>
#include <utility>

#include "gumbo_query/document.h"

namespace web_analysis {

// (lite, full), both "doc|html...|/html|/doc". Walks by child, sibling and parent links in
// constant extra memory. Throws "document not initialized" for a document without a tree.
std::pair<std::string, std::string> MakeSashimi(const GumboQuery::CDocument& document);

}  // namespace web_analysis

#endif  // WEB_ANALYSIS_SASHIMI_H_
