// WebDataExtractor: the per-page object every matcher and rule reads the page through. Built
// from the URL, the body, the content-type header value, the server's certificate chain and a
// tracer; each web data item (web_data_item.h) is computed by its functor on first request and
// kept for the page; an item whose computation failed stays missing. Items Html, HtmlHash and
// HtmlHashHex hold the body as received; HtmlText, JavaScript and everything built on them read
// it decoded (page_encoding.h). The text items share one string where their bytes agree, and
// item Document parses HtmlText in place unless it must blank part of it. Read it with the
// getters of web_data_getters.h. Held by shared pointer, never copied; one thread at a time.
#ifndef WEB_ANALYSIS_WEB_DATA_EXTRACTOR_H_
#define WEB_ANALYSIS_WEB_DATA_EXTRACTOR_H_

#include <boost/any.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ml_tracer.h"
#include "gumbo_query/node.h"
#include "source/component/ssl/certificate_chain.h"
#include "web_analysis/utils/data_cacher.h"
#include "web_analysis/web_data_item.h"

struct TagFilter;

namespace web_analysis {

class WebDataExtractor : public utils::DataCacherFixed<WebDataItem>, private ml::Traceability {
 public:
  // The length up to which the line-normalised body is parsed whole (item 36).
  static constexpr unsigned long kMaxHtmlSize = 10485760;

  // Stores items 0 (the URL) and 36 and registers every item's functor.
  WebDataExtractor(std::string url, std::string body, std::string contentType,
                   const std::shared_ptr<phishing::ssl::ICertificateChain>& chain,
                   std::shared_ptr<ml::ITracer2> tracer);
  ~WebDataExtractor() override;

  // The number of elements of the page that the filter matches (count_html_tags.cpp); -1 for a
  // page that is not HTML, 0 for a nil tag term (the document is then not parsed). Errors of
  // the items read, of a selector and of a pattern search pass through.
  int64_t CountHtmlTags(const TagFilter& filter);

 private:
  // Functors that store several keys do so with StoreIfEmpty of the cache.
  void RegisterCalculationFunctors();
  void Register(WebDataItem key, void (WebDataExtractor::*functor)());

  void CalcUrlParsed();
  void CalcHtml();
  void CalcHtmlText();
  void CalcDocument();
  // How many leading bytes of the HTML text item Document parses.
  size_t DocumentLength(const std::string& text);
  void CalcHtmlHash();
  void CalcHtmlHashHex();
  void CalcJavaScript();
  void CalcContentType();
  // The body as the page's text items read it (page_encoding.h), decoded on first use; the
  // body itself when decoding changes nothing.
  const std::shared_ptr<const std::string>& PageText();

  // Items derived from the document (structure_items.cpp, element_items.cpp), the URL
  // (element_items.cpp) and the leaf certificate (certificate_items.cpp).
  void CalcHtmlNormalizedHash();
  // Item Nodes, computed on the hash's behalf, or null when item Document failed before. A
  // failure of their computation here is left to the items' own readers, as if they had not
  // been asked, and passes through.
  const std::vector<GumboQuery::CNode>* NodesForHash();
  void CalcHtmlNormalizedHashHex();
  void CalcHeaderTitles();
  void CalcInputs();
  void CalcNodeKeysText();
  void CalcNodes();
  void CalcUrlEmails();
  void CalcHeadLinks();
  void CalcFavicons();
  void CalcImageSources();
  void CalcPageLanguage();
  void CalcComments();
  void CalcSashimi();
  void CalcSashimiHashes();
  void CalcLeafCertificate();
  void CalcLeafCertificateDomains();

  // The chain's leaf certificate, or empty (no chain, no leaf, or a std::exception traced).
  std::shared_ptr<phishing::ssl::ICertificate> GetLeafCertificate();
  // Its parsed fields, or empty (no certificate, or a parse failure traced with the DER bytes).
  std::optional<phishing::ssl::CertificateInfo> ParseLeafCertificate(
      const std::shared_ptr<phishing::ssl::ICertificate>& certificate);

  std::shared_ptr<const std::string> m_body;  // as received; never null, may be empty
  std::shared_ptr<const std::string> m_text;  // PageText; null until first read
  std::string m_contentType;
  std::shared_ptr<phishing::ssl::ICertificateChain> m_chain;  // may be empty
};

}  // namespace web_analysis

#endif  // WEB_ANALYSIS_WEB_DATA_EXTRACTOR_H_
