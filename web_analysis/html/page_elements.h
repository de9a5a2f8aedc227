// The element-level items of a page read from its parsed document: head titles, input fields,
// head links, favicon candidates, image sources, the page language and the comments. Free
// functions without state; any thread, each with its own document.
#ifndef WEB_ANALYSIS_HTML_PAGE_ELEMENTS_H_
#define WEB_ANALYSIS_HTML_PAGE_ELEMENTS_H_

#include <optional>
#include <string>
#include <vector>

#include "gumbo_query/document.h"
#include "web_analysis/html/input_info.h"

namespace web_analysis {
namespace html {

// Each throws the document's "document not initialized" error for a document without a tree.
// The titles in the head; without one there, the first HTML title of the page (the one a
// browser shows when markup before the head has moved the head's elements into the body).
std::vector<std::string> GetHeaderTitles(const GumboQuery::CDocument& document);
std::vector<InputInfo> GetInputs(const GumboQuery::CDocument& document);
// The same inputs read from the document's node list (classification::CollectNodes from its
// root, inserted nodes included, each node's depth as its caller value).
std::vector<InputInfo> GetInputs(const std::vector<GumboQuery::CNode>& nodes);
std::vector<std::string> GetHeadLinks(const GumboQuery::CDocument& document);
// The href texts, as written, of head links whose rel is exactly "icon", "shortcut icon" or
// "mask-icon" and whose href ends in an image extension.
std::vector<std::string> GetFaviconCandidates(const GumboQuery::CDocument& document);
std::vector<std::string> GetImageSources(const GumboQuery::CDocument& document);
// The root element's non-empty "lang".
std::optional<std::string> GetPageLanguage(const GumboQuery::CDocument& document);
std::vector<std::string> GetComments(const GumboQuery::CDocument& document);

}  // namespace html
}  // namespace web_analysis

#endif  // WEB_ANALYSIS_HTML_PAGE_ELEMENTS_H_
