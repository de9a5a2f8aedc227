// Placeholder-tolerant equality of nodes and node lists: a right-hand text or attribute value
// that is exactly the placeholder GUID equals any left-hand one. Lists compare by their level
// steps, so equal lists may lie at different depths. Free functions without state; any thread
// may call them on documents it holds.
#ifndef TOOLS_TEMPLATE_GENERATOR_NODE_EQUALITY_H_
#define TOOLS_TEMPLATE_GENERATOR_NODE_EQUALITY_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "gumbo_query/document.h"
#include "gumbo_query/node.h"

namespace web_analysis {
namespace classification {

// True at once for an html element on the left; else the same names ("wfd-..." left out), the
// same no-value states and equal normalised values.
bool AttributesEqual(const GumboQuery::CNode& left, const GumboQuery::CNode& right);

// Same type, tag and attributes; texts and CDATA also with equal normalised texts, or the right
// one's normalised text the placeholder.
bool NodesEqual(const GumboQuery::CNode& left, const GumboQuery::CNode& right);

// Equal lengths, pairwise NodesEqual and equal level steps between neighbours.
bool NodeListsEqual(const std::vector<GumboQuery::CNode>& left,
                    const std::vector<GumboQuery::CNode>& right);

// NodeListsEqual of the two subtrees' node lists (inserted nodes included), each root taken at
// level 0.
bool SubtreesEqual(const GumboQuery::CNode& left, const GumboQuery::CNode& right);
// SubtreesEqual of the two documents' root elements.
bool DocumentsEqual(const GumboQuery::CDocument& left, const GumboQuery::CDocument& right);

// True when some run of the document's node list equals the pattern's (inserted nodes left out
// of both). An empty pattern list throws std::runtime_error "listSubnodes.empty()".
bool ContainsNodes(const GumboQuery::CDocument& document, const GumboQuery::CDocument& pattern);

// Every attribute of an element by name, "wfd-..." names included.
std::map<std::string, std::string> CollectAttributeValues(const GumboQuery::CNode& node);

// '=' when a equals b, '-' when a is smaller, '+' otherwise.
char CompareLevels(int32_t a, int32_t b);

}  // namespace classification
}  // namespace web_analysis

#endif  // TOOLS_TEMPLATE_GENERATOR_NODE_EQUALITY_H_
