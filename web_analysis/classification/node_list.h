// Node lists: the elements, texts and CDATA nodes of a parsed page in document order, each
// handle carrying its depth below the start node as its caller value. Free functions without
// state; any thread may call them on a document it holds.
#ifndef WEB_ANALYSIS_CLASSIFICATION_NODE_LIST_H_
#define WEB_ANALYSIS_CLASSIFICATION_NODE_LIST_H_

#include <bitset>
#include <memory>
#include <string>
#include <vector>

#include "gumbo_query/document.h"
#include "gumbo_query/node.h"

namespace web_analysis {
namespace classification {

// The node kinds a walk enters and lists (element, text, CDATA); built once, then only read.
const std::bitset<GumboQuery::CNode::NODE_TEMPLATE + 1>& ListedNodeTypes();

// Appends `root` (keeping its caller value) and every listed node below it, in pre-order, each
// with its depth below `root`. Nodes of other kinds are skipped with their subtrees. With
// `includeInserted` false, nodes the parser inserted are left out, while their descendants are
// still listed at the depths that count them. Walks with an explicit stack.
void CollectNodes(GumboQuery::CNode root, bool includeInserted,
                  std::vector<GumboQuery::CNode>& list);

// CollectNodes(document.Root(), true, list), without a walk the first time: that call takes the
// list the document's parse made (CDocument::TakeNodeList); later ones walk.
void CollectNodes(const GumboQuery::CDocument& document, std::vector<GumboQuery::CNode>& list);

// Parses `html` up to its first NUL byte and appends the node list of its root element. The
// handles point into the returned document, which must outlive them. Parse failures pass
// through.
std::shared_ptr<GumboQuery::CDocument> ParseHtmlNodes(const char* html, bool includeInserted,
                                                      std::vector<GumboQuery::CNode>& list);
std::shared_ptr<GumboQuery::CDocument> ParseHtmlNodes(const std::string& html, bool includeInserted,
                                                      std::vector<GumboQuery::CNode>& list);

// True when the node stands in the source as written.
bool IsFromSource(const GumboQuery::CNode& node);

}  // namespace classification
}  // namespace web_analysis

#endif  // WEB_ANALYSIS_CLASSIFICATION_NODE_LIST_H_
