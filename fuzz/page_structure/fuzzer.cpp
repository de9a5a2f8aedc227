// Any bytes, line-normalised as an extractor reads them, as a page through the normalised-HTML
// hash and, when the page parses, both Sashimi texts. Only the document's parse failures may
// escape; both texts start with "doc" and end with "|/doc", and the full text is at least as long
// as the lite one. Without a NUL byte the document's node list gives the same hash. An extractor
// over the page, asked for its items in an order drawn from the input, computes them all again
// and holds these very hashes and texts and their digests.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/sha256.h"
#include "fuzz/check.h"
#include "fuzz/web_items.h"
#include "gumbo_query/document.h"
#include "utils/hex.h"
#include "utils/lines.h"
#include "web_analysis/classification/node_list.h"
#include "web_analysis/normalized_html_hash.h"
#include "web_analysis/sashimi.h"
#include "web_analysis/web_data_extractor.h"
#include "web_analysis/web_data_getters.h"

namespace {

using fuzz::Require;
using web_analysis::WebDataItem;
using Digest = std::array<uint8_t, 32>;

bool IsParseFailure(const std::runtime_error& e) {
  const std::string_view what = e.what();
  return what == "HTML parsing failed (max errors reached)" || what == "HTML parsing failed (OOM)";
}

bool IsFramed(const std::string& text) {
  return text.size() >= 8 && text.compare(0, 3, "doc") == 0 &&
         text.compare(text.size() - 5, 5, "|/doc") == 0;
}

std::optional<Digest> Hash(const std::string& text) {
  try {
    return web_analysis::CalcNormalizedHtmlHash(text);
  } catch (const std::runtime_error& e) {
    Require(IsParseFailure(e));
    return std::nullopt;
  }
}

bool Parse(GumboQuery::CDocument& document, const std::string& text) {
  try {
    document.Parse(text);
    return true;
  } catch (const std::runtime_error& e) {
    Require(IsParseFailure(e));
    return false;
  }
}

template <typename T>
bool ItemIs(web_analysis::WebDataExtractor& page, WebDataItem key, const T& value) {
  const T* item = web_analysis::GetWebDataItemPtr<T>(page, key);
  return item != nullptr && *item == value;
}

// The extractor's structure items against the ones computed here; `sashimi` is empty when the
// page does not parse.
void CheckItems(const uint8_t* data, size_t size, const std::optional<Digest>& hash,
                const std::optional<std::pair<std::string, std::string>>& sashimi) {
  web_analysis::WebDataExtractor page("http://e.example/",
                                      std::string(reinterpret_cast<const char*>(data), size),
                                      "text/html", nullptr, nullptr);
  for (WebDataItem key : fuzz::ShuffledItems(data, size)) fuzz::ReadItem(page, key);
  const auto* type =
      web_analysis::GetWebDataItemPtr<web_analysis::ContentType>(page, WebDataItem::ContentType);
  if (type == nullptr || *type != web_analysis::ContentType::HTML) return;

  Require(hash.has_value() == page.HasValue(WebDataItem::HtmlNormalizedHash));
  if (hash) {
    Require(ItemIs(page, WebDataItem::HtmlNormalizedHash, *hash));
    Require(ItemIs(page, WebDataItem::HtmlNormalizedHashHex, utils::ToHex(hash->data(), 32)));
  }
  Require(sashimi.has_value() == page.HasValue(WebDataItem::Document));
  if (!sashimi) return;
  const auto& [lite, full] = *sashimi;
  const Digest liteDigest = Sha256::Digest(lite);
  const Digest fullDigest = Sha256::Digest(full);
  Require(ItemIs(page, WebDataItem::SashimiLite, lite));
  Require(ItemIs(page, WebDataItem::SashimiFull, full));
  Require(ItemIs(page, WebDataItem::SashimiLiteHash, liteDigest));
  Require(ItemIs(page, WebDataItem::SashimiFullHash, fullDigest));
  Require(ItemIs(page, WebDataItem::SashimiLiteHashHex, utils::ToHex(liteDigest.data(), 32)));
  Require(ItemIs(page, WebDataItem::SashimiFullHashHex, utils::ToHex(fullDigest.data(), 32)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  utils::NormalizeLinesInPlace(text);  // what an extractor parses
  const std::optional<Digest> hash = Hash(text);

  std::optional<std::pair<std::string, std::string>> sashimi;
  GumboQuery::CDocument document;
  if (Parse(document, text)) {
    auto [lite, full] = web_analysis::MakeSashimi(document);
    Require(IsFramed(lite) && IsFramed(full) && full.size() >= lite.size());
    if (text.find('\0') == std::string::npos) {
      std::vector<GumboQuery::CNode> nodes;
      web_analysis::classification::CollectNodes(document.Root(), true, nodes);
      Require(hash == web_analysis::HashNodeList(nodes));
    }
    sashimi.emplace(std::move(lite), std::move(full));
  }
  CheckItems(data, size, hash, sashimi);
  return 0;
}
