// The functors of the items that describe the page's structure: the normalised-HTML hash, the
// node-keys text and node list, and the Sashimi texts with their digests.
#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "engine/sha256.h"
#include "gumbo_query/document.h"
#include "utils/hex.h"
#include "web_analysis/classification/node_keys.h"
#include "web_analysis/classification/node_list.h"
#include "web_analysis/normalized_html_hash.h"
#include "web_analysis/sashimi.h"
#include "web_analysis/web_data_extractor.h"
#include "web_analysis/web_data_getters.h"

namespace web_analysis {

namespace {

using Digest = std::array<uint8_t, 32>;

std::string HexOf(const Digest& digest) { return ::utils::ToHex(digest.data(), digest.size()); }

}  // namespace

// Hashes at most the bytes that item Document parses, so that an unbounded body is not parsed
// whole beside the capped document.
void WebDataExtractor::CalcHtmlNormalizedHash() {
  const std::string& text =
      GetWebDataItem<std::string>(*this, WebDataItem::HtmlText, ContentType::HTML);
  const size_t length = DocumentLength(text);
  // The hash parses up to the first NUL byte, item Document all `length` bytes: without a NUL
  // both parse the same bytes the same way, and the page is parsed once.
  const std::vector<GumboQuery::CNode>* nodes =
      std::memchr(text.data(), '\0', length) == nullptr ? NodesForHash() : nullptr;
  // The node keys text, when a reader asked for it, is the keys of these very nodes.
  const std::string* keys = nodes != nullptr && HasValue(WebDataItem::NodeKeysText)
                                ? GetWebDataItemPtr<std::string>(*this, WebDataItem::NodeKeysText)
                                : nullptr;
  const Digest digest = nodes != nullptr ? HashNodeList(*nodes, keys)
                                         : CalcNormalizedHtmlHash(text.substr(0, length));
  SetValue(WebDataItem::HtmlNormalizedHash, boost::any(digest));
}

const std::vector<GumboQuery::CNode>* WebDataExtractor::NodesForHash() {
  const bool documentAsked = IsComputed(WebDataItem::Document);
  const bool nodesAsked = IsComputed(WebDataItem::Nodes);
  try {
    return GetWebDataItemPtr<std::vector<GumboQuery::CNode>>(*this, WebDataItem::Nodes);
  } catch (const std::exception&) {
    if (!nodesAsked) ForgetFailure(WebDataItem::Nodes);
    // A document that failed before says nothing of these bytes: the hash parses them itself.
    if (documentAsked) return nullptr;
    // The document's parse of the same bytes failed just now, as the hash's own parse would.
    ForgetFailure(WebDataItem::Document);
    throw;
  }
}

void WebDataExtractor::CalcHtmlNormalizedHashHex() {
  const Digest& digest =
      GetWebDataItem<Digest>(*this, WebDataItem::HtmlNormalizedHash, ContentType::HTML);
  SetValue(WebDataItem::HtmlNormalizedHashHex, boost::any(HexOf(digest)));
}

// The keys of item Nodes, which lists the same nodes from the same document.
void WebDataExtractor::CalcNodeKeysText() {
  GetWebDataItem<GumboQuery::CDocument>(*this, WebDataItem::Document, ContentType::HTML);
  const auto& nodes = GetWebDataItem<std::vector<GumboQuery::CNode>>(*this, WebDataItem::Nodes);
  SetValue(WebDataItem::NodeKeysText, boost::any(classification::JoinNodeKeys(nodes)));
}

void WebDataExtractor::CalcNodes() {
  const auto& document =
      GetWebDataItem<GumboQuery::CDocument>(*this, WebDataItem::Document, ContentType::HTML);
  std::vector<GumboQuery::CNode> nodes;
  classification::CollectNodes(document, nodes);
  nodes.shrink_to_fit();  // kept with the page: up to half of a grown vector is spare
  SetValue(WebDataItem::Nodes, boost::any(std::move(nodes)));
}

void WebDataExtractor::CalcSashimi() {
  const auto& document =
      GetWebDataItem<GumboQuery::CDocument>(*this, WebDataItem::Document, ContentType::HTML);
  auto [lite, full] = MakeSashimi(document);
  StoreIfEmpty(WebDataItem::SashimiFull, boost::any(std::move(full)));
  StoreIfEmpty(WebDataItem::SashimiLite, boost::any(std::move(lite)));
}

void WebDataExtractor::CalcSashimiHashes() {
  const std::string& full =
      GetWebDataItem<std::string>(*this, WebDataItem::SashimiFull, ContentType::HTML);
  const Digest fullDigest = Sha256::Digest(full);
  StoreIfEmpty(WebDataItem::SashimiFullHash, boost::any(fullDigest));
  StoreIfEmpty(WebDataItem::SashimiFullHashHex, boost::any(HexOf(fullDigest)));
  const std::string& lite =
      GetWebDataItem<std::string>(*this, WebDataItem::SashimiLite, ContentType::HTML);
  const Digest liteDigest = Sha256::Digest(lite);
  StoreIfEmpty(WebDataItem::SashimiLiteHash, boost::any(liteDigest));
  StoreIfEmpty(WebDataItem::SashimiLiteHashHex, boost::any(HexOf(liteDigest)));
}

}  // namespace web_analysis
