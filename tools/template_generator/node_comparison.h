// Node comparison: two node lists of one structure compared node by node; the texts and
// attribute values of the first (reference) list that differ become spans of its page, and
// differences that may not vary mark the comparison unusable. Free functions without state on
// the caller's records; any thread may call them on documents it holds.
#ifndef TOOLS_TEMPLATE_GENERATOR_NODE_COMPARISON_H_
#define TOOLS_TEMPLATE_GENERATOR_NODE_COMPARISON_H_

#include <cstdint>
#include <string>
#include <vector>

#include "gumbo_query/node.h"
#include "tools/template_generator/position.h"
#include "tools/template_generator/settings.h"
#include "tools/template_generator/string_diff.h"
#include "web_analysis/classification/attribute_map.h"

namespace web_analysis {
namespace classification {

// Made by the caller with `usable` set; the comparisons add to it.
struct NodeComparison {
  // Varying attribute values of the reference list, quoted.
  std::vector<Position> attributePositions;
  // Varying texts of the reference list, not quoted.
  std::vector<Position> textPositions;
  int32_t attributesCompared = 0;
  int32_t textsCompared = 0;
  bool usable = true;
};

// Throws std::runtime_error "left.tag=T, right.tag=T" or "left.type=N, right.type=N" for nodes
// that cannot be paired; compares the attributes of elements and the normalised texts of text
// and CDATA nodes.
void CompareNodes(const Settings& settings, const GumboQuery::CNode& left,
                  const GumboQuery::CNode& right, NodeComparison& result);

// Throws "Tags must be equals" for elements of different tags. The html element's attributes
// and those named "wfd-..." are never compared.
void CompareAttributes(const Settings& settings, const GumboQuery::CNode& left,
                       const GumboQuery::CNode& right, NodeComparison& result);

// Throws "left.size=N, right.size=N" for lists of different lengths, else pairs them in order.
void CompareNodeLists(const Settings& settings, const std::vector<GumboQuery::CNode>& left,
                      const std::vector<GumboQuery::CNode>& right, NodeComparison& result);

// Compares the nodes of every Common run of `changes` (reference against other list) with the
// nodes of the other list that the run lines up with. A run reaching past a list's end is cut
// there, which the size check then reports.
void CompareCommonRuns(const Settings& settings, const std::vector<GumboQuery::CNode>& reference,
                       const std::vector<GumboQuery::CNode>& other,
                       const std::vector<strings::Change>& changes, NodeComparison& result);

// The tag is "input" in any letter case and the name exactly "type".
bool IsInputType(const std::string& tag, const std::string& name);

}  // namespace classification
}  // namespace web_analysis

#endif  // TOOLS_TEMPLATE_GENERATOR_NODE_COMPARISON_H_
