#include "web_analysis/normalized_html_hash.h"

#include <memory>
#include <vector>

#include "gumbo_query/document.h"
#include "web_analysis/classification/node_keys.h"
#include "web_analysis/classification/node_list.h"
#include "web_analysis/node_records.h"

namespace web_analysis {

std::array<uint8_t, 32> HashNodeList(const std::vector<GumboQuery::CNode>& nodes) {
  std::string keys_digest = Sha256Hex(classification::JoinNodeKeys(nodes));
  std::string records_digest = HashNodesHex(nodes);
  return HashStringsHex({keys_digest, records_digest});
}

std::array<uint8_t, 32> CalcNormalizedHtmlHash(const std::string& text) {
  std::vector<GumboQuery::CNode> nodes;
  std::shared_ptr<GumboQuery::CDocument> document =
      classification::ParseHtmlNodes(text, true, nodes);
  return HashNodeList(nodes);
}

}  // namespace web_analysis
