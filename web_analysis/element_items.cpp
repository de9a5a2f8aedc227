// The functors of the element-level items (titles, inputs, links, favicons, images, language,
// comments) and of the e-mails in the URL's parameters.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/analysis/split_url.h"
#include "gumbo_query/document.h"
#include "tova/network/url_syntax_error.h"
#include "utils/uri.h"
#include "web_analysis/html/page_elements.h"
#include "web_analysis/url_emails.h"
#include "web_analysis/web_data_extractor.h"
#include "web_analysis/web_data_getters.h"

namespace web_analysis {

namespace {

const GumboQuery::CDocument& DocumentOf(WebDataCacher& page) {
  return GetWebDataItem<GumboQuery::CDocument>(page, WebDataItem::Document, ContentType::HTML);
}

// The host of a favicon link; empty without one. A link the URL split rejects has no host, so
// that one malformed link does not make the whole item missing.
std::string FaviconHost(const std::string& link) {
  const std::string_view text = phishing::analysis::StripUrlPrefix(link);
  if (text.empty()) return std::string();
  try {
    return std::string(phishing::analysis::SplitUrl(text).host.view());
  } catch (const tova::network::UrlSyntaxError&) {
    return std::string();
  }
}

}  // namespace

void WebDataExtractor::CalcHeaderTitles() {
  SetValue(WebDataItem::HeaderTitles, boost::any(html::GetHeaderTitles(DocumentOf(*this))));
}

// The node list, when the check has made it, lists the document's nodes in order.
void WebDataExtractor::CalcInputs() {
  const GumboQuery::CDocument& document = DocumentOf(*this);
  const auto* nodes =
      HasValue(WebDataItem::Nodes)
          ? GetWebDataItemPtr<std::vector<GumboQuery::CNode>>(*this, WebDataItem::Nodes)
          : nullptr;
  SetValue(WebDataItem::Inputs,
           boost::any(nodes != nullptr ? html::GetInputs(*nodes) : html::GetInputs(document)));
}

void WebDataExtractor::CalcHeadLinks() {
  SetValue(WebDataItem::HeadLinks, boost::any(html::GetHeadLinks(DocumentOf(*this))));
}

void WebDataExtractor::CalcFavicons() {
  std::vector<std::string> favicons = html::GetFaviconCandidates(DocumentOf(*this));
  for (std::string& favicon : favicons) favicon = FaviconHost(favicon);
  SetValue(WebDataItem::Favicons, boost::any(std::move(favicons)));
}

void WebDataExtractor::CalcImageSources() {
  SetValue(WebDataItem::ImageSources, boost::any(html::GetImageSources(DocumentOf(*this))));
}

void WebDataExtractor::CalcPageLanguage() {
  std::optional<std::string> language = html::GetPageLanguage(DocumentOf(*this));
  if (language) SetValue(WebDataItem::PageLanguage, boost::any(std::move(*language)));
}

void WebDataExtractor::CalcComments() {
  SetValue(WebDataItem::Comments, boost::any(html::GetComments(DocumentOf(*this))));
}

void WebDataExtractor::CalcUrlEmails() {
  const Network::Uri* url = GetWebDataItemPtr<Network::Uri>(*this, WebDataItem::UrlParsed);
  if (url == nullptr) detail::ThrowMissing(WebDataItem::UrlParsed);
  std::set<std::string> emails;
  const bool found = FindEmailsInUrl(*url, emails);
  StoreIfEmpty(WebDataItem::UrlHasEmail, boost::any(found));
  StoreIfEmpty(WebDataItem::UrlEmails, boost::any(std::move(emails)));
}

}  // namespace web_analysis
