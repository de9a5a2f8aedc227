// The node-keys text of a page given as HTML text: the twin over a text of the document forms
// in web_analysis/classification/node_keys.h. Offline tools call it; no state, any thread.
#ifndef TOOLS_TEMPLATE_GENERATOR_NODE_KEYS_TEXT_H_
#define TOOLS_TEMPLATE_GENERATOR_NODE_KEYS_TEXT_H_

#include <string>

namespace web_analysis {
namespace classification {

// Parses all of `html`, NUL bytes included (unlike ParseHtmlNodes, which stops at the first),
// and joins the keys of the node list from its root element. Parse failures pass through.
std::string GetNodeKeysText(const std::string& html, bool includeInserted);

}  // namespace classification
}  // namespace web_analysis

#endif  // TOOLS_TEMPLATE_GENERATOR_NODE_KEYS_TEXT_H_
