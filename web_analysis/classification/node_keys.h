// Node keys: the texts by which pages and templates are compared. A key is the node's level,
// ":", its kind name, ":" and, for an element, its tag ("2:NODE_ELEMENT:title", "3:NODE_TEXT:").
// Texts made offline and online for the same page agree byte for byte. Free functions without
// state; any thread may call them on a document it holds.
#ifndef WEB_ANALYSIS_CLASSIFICATION_NODE_KEYS_H_
#define WEB_ANALYSIS_CLASSIFICATION_NODE_KEYS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "gumbo_query/document.h"
#include "gumbo_query/node.h"

namespace web_analysis {
namespace classification {

// The key of one node, its caller value printed as a signed level.
std::string MakeNodeKey(const GumboQuery::CNode& node);
// The same key, appended to `out`.
void AppendNodeKey(const GumboQuery::CNode& node, std::string& out);

// The keys of `list` joined with "|"; "" for an empty list.
std::string JoinNodeKeys(const std::vector<GumboQuery::CNode>& list);

// The node-keys text of the node list from the document's root element, or from `root`.
std::string GetNodeKeysText(const GumboQuery::CDocument& document, bool includeInserted);
std::string GetNodeKeysText(GumboQuery::CNode root, bool includeInserted);

// A key whose level is replaced by "=", "+" or "-": the node's level against `previousLevel`.
std::string RelativeNodeKey(const GumboQuery::CNode& node, int32_t previousLevel);

// One relative key per node; the first compares with itself and so starts with "=".
std::vector<std::string> RelativeNodeKeys(const std::vector<GumboQuery::CNode>& nodes);

}  // namespace classification
}  // namespace web_analysis

#endif  // WEB_ANALYSIS_CLASSIFICATION_NODE_KEYS_H_
