// The normalised-HTML hash: a digest of a page's document structure (elements, texts and CDATA
// nodes with their depth and order, attributes, line-normalised texts and values) that blank
// lines, indentation, comments and line breaks between elements do not change. Free function
// without state; any thread may call it.
#ifndef WEB_ANALYSIS_NORMALIZED_HTML_HASH_H_
#define WEB_ANALYSIS_NORMALIZED_HTML_HASH_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gumbo_query/node.h"

namespace web_analysis {

// Digests the node keys and node records of a node list made by
// classification::CollectNodes with parser-inserted nodes included. `keysText`, when given, is
// the list's node keys joined (classification::JoinNodeKeys), so that they are not joined again.
std::array<uint8_t, 32> HashNodeList(const std::vector<GumboQuery::CNode>& nodes,
                                     const std::string* keysText = nullptr);

// Parses `text` up to its first NUL byte into a document of its own and digests its node keys
// and node records. The document's parse failures pass through.
std::array<uint8_t, 32> CalcNormalizedHtmlHash(const std::string& text);

}  // namespace web_analysis

#endif  // WEB_ANALYSIS_NORMALIZED_HTML_HASH_H_
