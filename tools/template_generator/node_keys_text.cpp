/*
 * Parses the HTML text into a document that lives only for this call and passes it to the document
 * overload of GetNodeKeysText.
 */
#include "tools/template_generator/node_keys_text.h"

#include "gumbo_query/document.h"
#include "web_analysis/classification/node_keys.h"

namespace web_analysis {
namespace classification {

std::string GetNodeKeysText(const std::string& html, bool includeInserted) {
  GumboQuery::CDocument document;
  document.Parse(html.data(), html.size());
  return GetNodeKeysText(document, includeInserted);
}

}  // namespace classification
}  // namespace web_analysis
