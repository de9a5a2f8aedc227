// Source walks: where the source text of a decoded text or attribute value stops matching it
// byte for byte, so that a varying span ends before an undecoded character reference. Free
// functions without state; any thread may call them on a document it holds.
#ifndef TOOLS_TEMPLATE_GENERATOR_SOURCE_WALK_H_
#define TOOLS_TEMPLATE_GENERATOR_SOURCE_WALK_H_

#include <cstdint>
#include <string_view>

#include "gumbo_query/node.h"
#include "web_analysis/classification/attribute_map.h"

namespace web_analysis {
namespace classification {

// One past the first byte at which a text node's decoded text and its source differ, walked
// from the node's start; ContentEnd() when they agree until either ends, but never past the
// end of the source. Nodes without text give ContentEnd().
uint64_t TextSourceEnd(const GumboQuery::CNode& node);

// The same walk for an attribute value against the page text, from one byte after the value's
// start (past an opening quote); the value's end when no difference is found before the value
// or the page text ends.
uint64_t AttributeValueSourceEnd(std::string_view pageText, const AttributeInfo& attribute);

}  // namespace classification
}  // namespace web_analysis

#endif  // TOOLS_TEMPLATE_GENERATOR_SOURCE_WALK_H_
