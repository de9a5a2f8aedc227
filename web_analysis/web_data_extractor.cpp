/*
 * Supplies the page-specific calculations behind a lazy item cache: the constructor stores the URL
 * and the size limit at once and binds the other items to member functions that run on first
 * request. A calculation reads the items it depends on through the same cache, so requests set the
 * order of work and no caller has to prepare anything. The raw body feeds the hash directly, while
 * text items start from PageText, which decodes the body once and keeps the result in m_text. From
 * there HtmlText is normalised, and Document is parsed from HtmlText.
 */
#include "web_analysis/web_data_extractor.h"

#include <array>
#include <boost/bind/bind.hpp>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "engine/sha256.h"
#include "gumbo_query/document.h"
#include "utils/hex.h"
#include "utils/lines.h"
#include "utils/uri.h"
#include "web_analysis/content_type.h"
#include "web_analysis/page_encoding.h"
#include "web_analysis/utils/item_value.h"
#include "web_analysis/web_data_getters.h"

namespace web_analysis {

using Digest = std::array<uint8_t, 32>;

WebDataExtractor::WebDataExtractor(std::string url, std::string body, std::string contentType,
                                   const std::shared_ptr<phishing::ssl::ICertificateChain>& chain,
                                   std::shared_ptr<ml::ITracer2> tracer)
    : DataCacherFixed<WebDataItem>(kWebDataItemCount),
      ml::Traceability(std::move(tracer)),
      m_body(std::make_shared<const std::string>(std::move(body))),
      m_contentType(std::move(contentType)),
      m_chain(chain) {
  SetValue(WebDataItem::Url, boost::any(std::move(url)));
  // DocumentLength reads this back as unsigned long, and boost::any matches types exactly, so the
  // constant's type matters as well as its value.
  SetValue(WebDataItem::MaxHtmlSize, boost::any(kMaxHtmlSize));
  RegisterCalculationFunctors();
}

WebDataExtractor::~WebDataExtractor() = default;

void WebDataExtractor::Register(WebDataItem key, void (WebDataExtractor::*functor)()) {
  // The functor holds a raw this. The base class forbids copying, so the pointer stays valid for
  // as long as the cache entry that holds it.
  SetCalculationFunctor({key}, boost::bind(functor, this));
}

// Nothing is calculated here, so the order of the calls is free. A key with neither a functor nor
// a stored value makes GetValue throw.
void WebDataExtractor::RegisterCalculationFunctors() {
  using Item = WebDataItem;
  Register(Item::UrlParsed, &WebDataExtractor::CalcUrlParsed);
  Register(Item::HtmlHash, &WebDataExtractor::CalcHtmlHash);
  Register(Item::HtmlHashHex, &WebDataExtractor::CalcHtmlHashHex);
  Register(Item::Html, &WebDataExtractor::CalcHtml);
  Register(Item::HtmlText, &WebDataExtractor::CalcHtmlText);
  Register(Item::Document, &WebDataExtractor::CalcDocument);
  Register(Item::HtmlNormalizedHash, &WebDataExtractor::CalcHtmlNormalizedHash);
  Register(Item::HtmlNormalizedHashHex, &WebDataExtractor::CalcHtmlNormalizedHashHex);
  Register(Item::HeaderTitles, &WebDataExtractor::CalcHeaderTitles);
  Register(Item::Inputs, &WebDataExtractor::CalcInputs);
  Register(Item::NodeKeysText, &WebDataExtractor::CalcNodeKeysText);
  Register(Item::Nodes, &WebDataExtractor::CalcNodes);
  // Each key gets its own copy of one functor. When a run stores both values, SetValue marks the
  // other key computed and its copy never runs.
  SetCalculationFunctor({Item::UrlHasEmail, Item::UrlEmails},
                        boost::bind(&WebDataExtractor::CalcUrlEmails, this));
  Register(Item::HeadLinks, &WebDataExtractor::CalcHeadLinks);
  Register(Item::Favicons, &WebDataExtractor::CalcFavicons);
  Register(Item::ImageSources, &WebDataExtractor::CalcImageSources);
  Register(Item::PageLanguage, &WebDataExtractor::CalcPageLanguage);
  Register(Item::Comments, &WebDataExtractor::CalcComments);
  // Keys that share a calculation are filled by whichever is requested first; a key that run
  // leaves unset stays uncomputed and starts the calculation again when asked for.
  Register(Item::SashimiFull, &WebDataExtractor::CalcSashimi);
  Register(Item::SashimiLite, &WebDataExtractor::CalcSashimi);
  Register(Item::SashimiFullHashHex, &WebDataExtractor::CalcSashimiHashes);
  Register(Item::SashimiLiteHashHex, &WebDataExtractor::CalcSashimiHashes);
  Register(Item::SashimiFullHash, &WebDataExtractor::CalcSashimiHashes);
  Register(Item::SashimiLiteHash, &WebDataExtractor::CalcSashimiHashes);
  Register(Item::LeafCertificateHashHex, &WebDataExtractor::CalcLeafCertificate);
  Register(Item::LeafCertificateHash, &WebDataExtractor::CalcLeafCertificate);
  Register(Item::LeafCertificateIssuerCn, &WebDataExtractor::CalcLeafCertificate);
  Register(Item::LeafCertificateSubjectCn, &WebDataExtractor::CalcLeafCertificate);
  Register(Item::LeafCertificateSubjectO, &WebDataExtractor::CalcLeafCertificate);
  Register(Item::LeafCertificateSans, &WebDataExtractor::CalcLeafCertificate);
  Register(Item::LeafCertificateDomains, &WebDataExtractor::CalcLeafCertificateDomains);
  Register(Item::JavaScript, &WebDataExtractor::CalcJavaScript);
  Register(Item::ContentType, &WebDataExtractor::CalcContentType);
}

void WebDataExtractor::CalcUrlParsed() {
  const std::string* url = GetWebDataItemPtr<std::string>(*this, WebDataItem::Url);
  if (url == nullptr) detail::ThrowMissing(WebDataItem::Url);
  SetValue(WebDataItem::UrlParsed, boost::any(Network::Uri(*url)));
}

// The entry holds the shared pointer itself, not a SharedItem, so it is read back as a pointer and
// not as a string. The body is not copied.
void WebDataExtractor::CalcHtml() { SetValue(WebDataItem::Html, boost::any(m_body)); }

void WebDataExtractor::CalcJavaScript() {
  SetValue(WebDataItem::JavaScript, boost::any(PageText()));
}

const std::shared_ptr<const std::string>& WebDataExtractor::PageText() {
  // Set once and then kept, so the returned reference stays good for the extractor's life. If
  // decoding throws, m_text is still null and the next call tries again.
  if (!m_text) {
    std::optional<std::string> decoded = DecodePageText(*m_body, m_contentType);
    // Without a decoded text the raw body stands in for it, shared and not copied.
    m_text = decoded ? std::make_shared<const std::string>(std::move(*decoded)) : m_body;
  }
  return m_text;
}

// Normalising only drops bytes: a normalised text as long as the page text is that text, and
// the item then shares it.
void WebDataExtractor::CalcHtmlText() {
  const std::shared_ptr<const std::string>& page = PageText();
  std::string text = ::utils::NormalizeLinesCopy(*page);
  // The SharedItem wrapper lets readers see a plain string while CalcDocument can still get at the
  // pointer. A 10-byte page that normalises to 10 bytes is shared; one that shrinks to 9 gets a
  // new string.
  SetValue(WebDataItem::HtmlText,
           utils::MakeSharedItemValue(text.size() == page->size()
                                          ? page
                                          : std::make_shared<const std::string>(std::move(text))));
}

// Were kMaxHtmlSize 1000 and the item 500, a text of 800 bytes would stay whole and one of 1200
// would be cut to 1000. With the item at 2000, the 1200 bytes would stay whole.
size_t WebDataExtractor::DocumentLength(const std::string& text) {
  const unsigned long* maxSize = GetWebDataItemPtr<unsigned long>(*this, WebDataItem::MaxHtmlSize);
  if (maxSize == nullptr) detail::ThrowMissing(WebDataItem::MaxHtmlSize);
  // Item 36 says whether the text is cut; the cut is always at the fixed limit.
  if (*maxSize < text.size() && kMaxHtmlSize < text.size()) return kMaxHtmlSize;
  return text.size();
}

// The document shares the item's text, unless a reader stored the item as a plain string.
void WebDataExtractor::CalcDocument() {
  const std::string& text =
      GetWebDataItem<std::string>(*this, WebDataItem::HtmlText, ContentType::HTML);
  // The dereference relies on the read just above, which has already computed HtmlText and found a
  // value in it.
  const std::shared_ptr<const std::string>* shared =
      utils::SharedItemCast<std::string>(*GetValue(WebDataItem::HtmlText));
  GumboQuery::CDocument document;
  if (shared != nullptr) {
    document.Parse(*shared, DocumentLength(text));
  } else {
    document.Parse(text.data(), DocumentLength(text));
  }
  // The document can only be moved, and boost::any needs copyable types, so MakeItemValue puts it
  // in a SharedItem.
  SetValue(WebDataItem::Document, utils::MakeItemValue(std::move(document)));
}

void WebDataExtractor::CalcHtmlHash() {
  // Taken over the bytes as received, before decoding and normalising, so the declared content
  // type does not affect it.
  const Digest digest = Sha256::Digest(m_body->data(), m_body->size());
  SetValue(WebDataItem::HtmlHash, boost::any(digest));
}

void WebDataExtractor::CalcHtmlHashHex() {
  const Digest& digest = GetWebDataItem<Digest>(*this, WebDataItem::HtmlHash, ContentType::HTML);
  SetValue(WebDataItem::HtmlHashHex, boost::any(::utils::ToHex(digest.data(), digest.size())));
}

void WebDataExtractor::CalcContentType() {
  ContentType type = ContentType::JavaScript;
  // The declared type decides when it is recognised, and the text is examined only when it is
  // neither HTML nor JavaScript. That examination yields HTML or Unknown, never JavaScript.
  if (IsHtmlMimeType(m_contentType.data(), m_contentType.size())) {
    type = ContentType::HTML;
  } else if (!IsJavaScriptMimeType(m_contentType.data(), m_contentType.size())) {
    // HtmlText must not depend on the ContentType item: that key is already marked computed while
    // this runs, so asking for it would give null. PageText uses the declared type in
    // m_contentType instead.
    const std::string& text = GetWebDataItem<std::string>(*this, WebDataItem::HtmlText);
    type = IsHtmlContent(text.data(), text.size()) ? ContentType::HTML : ContentType::Unknown;
  }
  SetValue(WebDataItem::ContentType, boost::any(type));
}

}  // namespace web_analysis
