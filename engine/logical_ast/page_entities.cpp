/*
 * Reads the values that rules name out of a page's web data extractor. FindTextEntity and
 * FindListEntity turn an entity name into a getter, which is then called with a page and the
 * session's resources. The getters of URL parts go through UrlPart, which reuses a split kept in
 * the memo, while the HTML getters go through HtmlItem, whose null on other pages becomes an empty
 * optional. Results are handed back by value, so the caller owns its copy.
 */
#include "engine/logical_ast/page_entities.h"

#include <map>
#include <stdexcept>

#include "engine/analysis/split_url.h"
#include "engine/data_providers/session_resources.h"
#include "web_analysis/content_type.h"
#include "web_analysis/html/input_info.h"
#include "web_analysis/web_data_extractor.h"
#include "web_analysis/web_data_getters.h"

namespace logical_ast {
namespace entities {
namespace {

using tova::network::TextRange;
using web_analysis::WebDataItem;
using UrlParts = phishing::analysis::UrlParts;

bool IsHtmlPage(web_analysis::WebDataExtractor& page) {
  return web_analysis::GetWebDataItem<web_analysis::ContentType>(page, WebDataItem::ContentType) ==
         web_analysis::ContentType::HTML;
}

// The item of an HTML page; null on other pages and for an item without value.
template <typename T>
const T* HtmlItem(web_analysis::WebDataExtractor& page, WebDataItem key) {
  // The content type is checked before the item is asked for, so a page of another type is never
  // queried for `key`.
  if (!IsHtmlPage(page)) return nullptr;
  return web_analysis::GetWebDataItemPtr<T>(page, key);
}

template <typename T>
std::optional<T> CopyHtmlItem(const PagePtr& page, WebDataItem key) {
  const T* item = HtmlItem<T>(*page, key);
  if (item == nullptr) return std::nullopt;
  return *item;
}

// The part of the page URL that `field` selects; "URL:" in front of the URL is dropped. The
// split is kept in the session's memo, when there is one, for the next part asked.
std::string UrlPart(const PagePtr& page, TextRange UrlParts::*field,
                    const phishing::ISessionResources* resources) {
  const std::string* url = web_analysis::GetWebDataItemPtr<std::string>(*page, WebDataItem::Url);
  // A page without a URL is an error here, unlike a URL that is present but empty, which gives an
  // empty part.
  if (url == nullptr) throw std::runtime_error("Missing value for key: 0");
  const std::string_view text = phishing::analysis::StripUrlPrefix(*url);
  // An empty URL is answered before the memo is consulted, so it never becomes a memo key.
  if (text.empty()) return std::string();
  phishing::UrlPartsMemo* memo = resources != nullptr ? resources->GetUrlPartsMemo() : nullptr;
  // The temporary split lives until the end of this statement, so the string has to be built from
  // the view within it.
  if (memo == nullptr) return std::string((phishing::analysis::SplitUrl(text).*field).view());
  const UrlParts* kept = memo->Find(text);
  // The memo is keyed by the text without its prefix, the same text that is split, so lookup and
  // store agree. All parts are stored together: after a host lookup, the path of the same URL is
  // read from the kept split.
  if (kept == nullptr) kept = &memo->Store(text, phishing::analysis::SplitUrl(text));
  return std::string((kept->*field).view());
}

enum class InputPart { kAny, kValue, kPlaceholder };

Texts InputTexts(const PagePtr& page, InputPart wanted) {
  using Inputs = std::vector<web_analysis::html::InputInfo>;
  const Inputs* inputs = HtmlItem<Inputs>(*page, WebDataItem::Inputs);
  if (inputs == nullptr) return std::nullopt;
  std::vector<std::string> texts;
  for (const web_analysis::html::InputInfo& input : *inputs) {
    // With kAny an input gives its value before its placeholder. Inputs (value "a", placeholder
    // "b") and (placeholder "c") give a, b, c for kAny, a for kValue, and b, c for kPlaceholder.
    if (input.value && wanted != InputPart::kPlaceholder) texts.push_back(*input.value);
    if (input.placeholder && wanted != InputPart::kValue) texts.push_back(*input.placeholder);
  }
  // An HTML page whose inputs have no wanted text gives a present but empty list, which differs
  // from the empty optional of other pages.
  return texts;
}

}  // namespace

// Gives the stored URL unchanged: a leading "URL:" stays here, though the host, path and query are
// taken from the text without it.
Text GetUrl(PagePtr page, const phishing::ISessionResources*) {
  return web_analysis::GetWebDataItem<std::string>(*page, WebDataItem::Url);
}

Text GetUrlHost(PagePtr page, const phishing::ISessionResources* resources) {
  return UrlPart(page, &UrlParts::host, resources);
}

Text GetUrlPath(PagePtr page, const phishing::ISessionResources* resources) {
  return UrlPart(page, &UrlParts::path, resources);
}

Text GetUrlQuery(PagePtr page, const phishing::ISessionResources* resources) {
  return UrlPart(page, &UrlParts::query, resources);
}

Text GetHtml(PagePtr page, const phishing::ISessionResources*) {
  return CopyHtmlItem<std::string>(page, WebDataItem::HtmlText);
}

Texts GetHeadTitles(PagePtr page, const phishing::ISessionResources*) {
  return CopyHtmlItem<std::vector<std::string>>(page, WebDataItem::HeaderTitles);
}

Texts GetFaviconHosts(PagePtr page, const phishing::ISessionResources*) {
  return CopyHtmlItem<std::vector<std::string>>(page, WebDataItem::Favicons);
}

Texts GetInputsAny(PagePtr page, const phishing::ISessionResources*) {
  return InputTexts(page, InputPart::kAny);
}

Texts GetInputsValue(PagePtr page, const phishing::ISessionResources*) {
  return InputTexts(page, InputPart::kValue);
}

Texts GetInputsPlaceholder(PagePtr page, const phishing::ISessionResources*) {
  return InputTexts(page, InputPart::kPlaceholder);
}

PLRStringValue2::Getter FindTextEntity(const std::string& name) {
  // Built on the first call and only read afterwards; names are matched exactly, including case.
  static const std::map<std::string, Text (*)(PagePtr, const phishing::ISessionResources*)>
      kEntities = {{"URL", GetUrl},
                   {"URL.HOST", GetUrlHost},
                   {"URL.PATH", GetUrlPath},
                   {"URL.QUERY", GetUrlQuery},
                   {"HTML", GetHtml}};
  const auto found = kEntities.find(name);
  if (found == kEntities.end()) return nullptr;
  return found->second;
}

PLRVectorStringValue2::Getter FindListEntity(const std::string& name) {
  static const std::map<std::string, Texts (*)(PagePtr, const phishing::ISessionResources*)>
      kEntities = {{"HTML.HEAD.TITLES", GetHeadTitles},
                   {"HTML.HEAD.FAVICONS.HOST", GetFaviconHosts},
                   {"HTML.BODY.INPUTS.ANY", GetInputsAny},
                   {"HTML.BODY.INPUTS.VALUE", GetInputsValue},
                   {"HTML.BODY.INPUTS.PLACEHOLDER", GetInputsPlaceholder}};
  const auto found = kEntities.find(name);
  if (found == kEntities.end()) return nullptr;
  return found->second;
}

// Passes no resources, so each call splits the URL anew instead of using a memo.
std::string GetPageHost(PagePtr page) { return UrlPart(page, &UrlParts::host, nullptr); }

Texts GetPageFaviconHosts(PagePtr page) { return GetFaviconHosts(std::move(page), nullptr); }

}  // namespace entities
}  // namespace logical_ast
