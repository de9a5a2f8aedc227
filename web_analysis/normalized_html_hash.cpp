#include "web_analysis/normalized_html_hash.h"

#include <memory>
#include <vector>

#include "engine/sha256.h"
#include "gumbo_query/document.h"
#include "web_analysis/classification/node_keys.h"
#include "web_analysis/classification/node_list.h"
#include "web_analysis/node_records.h"

namespace web_analysis {
namespace {

// H of the node keys joined with "|", without the joined text: the keys go to the digest a few
// kilobytes at a time.
HexDigest NodeKeysDigest(const std::vector<GumboQuery::CNode>& nodes) {
  constexpr size_t kBatch = 4096;
  constexpr size_t kPrefetchAhead = 16;  // the nodes lie far apart in memory
  Sha256 context;
  std::string keys;
  keys.reserve(2 * kBatch);
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (i + kPrefetchAhead < nodes.size()) __builtin_prefetch(nodes[i + kPrefetchAhead].RawNode());
    if (i != 0) keys += '|';
    classification::AppendNodeKey(nodes[i], keys);
    if (keys.size() >= kBatch) {
      context.Update(keys);
      keys.clear();
    }
  }
  context.Update(keys);
  return Sha256HexDigest(context);
}

}  // namespace

std::array<uint8_t, 32> HashNodeList(const std::vector<GumboQuery::CNode>& nodes,
                                     const std::string* keysText) {
  // Keys joined already are digested beside the records; others are made a few kilobytes at a
  // time, so that a large page's joined keys are never held.
  if (keysText == nullptr) {
    return HashStringsHex({std::string(View(NodeKeysDigest(nodes))), HashNodesHex(nodes)});
  }
  const NodeListDigests digests = HashNodesAndText(nodes, *keysText);
  return HashStringsHex({std::string(View(digests.text)), std::string(View(digests.nodes))});
}

std::array<uint8_t, 32> CalcNormalizedHtmlHash(const std::string& text) {
  std::vector<GumboQuery::CNode> nodes;
  std::shared_ptr<GumboQuery::CDocument> document =
      classification::ParseHtmlNodes(text, true, nodes);
  return HashNodeList(nodes);
}

}  // namespace web_analysis
