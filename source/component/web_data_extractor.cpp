/*
 * Answers the host's getters by copying items out of the page's shared extractor. A getter rejects
 * a null output first, then asks whether the page is HTML, then fetches its item and writes it
 * into the caller's container. Exceptions thrown on the way, by the page or by an allocation,
 * become result codes through ManageException, which also gets the object's tracer.
 */
#include "source/component/web_data_extractor.h"

#include <string>
#include <vector>

#include "tova/object/object_impl.h"
#include "tova/rtl/error_handling/manage_exception.h"
#include "web_analysis/content_type.h"
#include "web_analysis/web_data_getters.h"

namespace ostrel {
namespace mardel {
namespace {

using web_analysis::ContentType;
using web_analysis::WebDataItem;

// Throws when the page has no content type, so it must be called inside the caller's try block.
bool IsHtml(web_analysis::WebDataExtractor& page) {
  return web_analysis::GetWebDataItem<ContentType>(page, WebDataItem::ContentType) ==
         ContentType::HTML;
}

}  // namespace

WebDataExtractor::WebDataExtractor(std::shared_ptr<web_analysis::WebDataExtractor> page,
                                   tova::ITracer* tracer)
    : tova::TracerProvider(tracer), m_page(std::move(page)) {}

tova::result_code_t WebDataExtractor::GetHeaderTitles(
    tova::types::vector_t<tova::string8_t>* titles) {
  if (titles == nullptr) return tova::eInvalidArgument;
  try {
    if (!IsHtml(*m_page)) return tova::sFalse;
    const auto* items = web_analysis::GetWebDataItemPtr<std::vector<std::string>>(
        *m_page, WebDataItem::HeaderTitles);
    if (items == nullptr) return tova::sFalse;
    // Each string is built with the list's own allocator, so its memory belongs to the caller's
    // side. An exception midway leaves the titles already appended in the list.
    for (const std::string& title : *items) {
      titles->push_back(tova::string8_t(title.data(), title.size(), titles->allocator()));
    }
    return tova::sOk;
  } catch (...) {
    return tova::ManageException(GetTracer(), nullptr);
  }
}

// Shared by the four text and hash getters, which differ in the key alone; a success replaces the
// old text.
tova::result_code_t WebDataExtractor::GetText(WebDataItem key, tova::string8_t* out) {
  if (out == nullptr) return tova::eInvalidArgument;
  try {
    if (!IsHtml(*m_page)) return tova::sFalse;
    const std::string* text = web_analysis::GetWebDataItemPtr<std::string>(*m_page, key);
    // No value without an exception, as when an earlier attempt at the item failed; the caller's
    // text stays untouched.
    if (text == nullptr) return tova::sFalse;
    out->assign(text->data(), text->size());
    return tova::sOk;
  } catch (...) {
    return tova::ManageException(GetTracer(), nullptr);
  }
}

tova::result_code_t WebDataExtractor::GetSashimiFull(tova::string8_t* text) {
  return GetText(WebDataItem::SashimiFull, text);
}

tova::result_code_t WebDataExtractor::GetSashimiLite(tova::string8_t* text) {
  return GetText(WebDataItem::SashimiLite, text);
}

tova::result_code_t WebDataExtractor::GetSashimiFullHash(tova::string8_t* hex) {
  return GetText(WebDataItem::SashimiFullHashHex, hex);
}

tova::result_code_t WebDataExtractor::GetSashimiLiteHash(tova::string8_t* hex) {
  return GetText(WebDataItem::SashimiLiteHashHex, hex);
}

tova::result_code_t CreateWebDataExtractor(std::shared_ptr<web_analysis::WebDataExtractor> page,
                                           tova::ITracer* tracer,
                                           detail::IWebDataExtractor** extractor) noexcept {
  if (extractor == nullptr) return tova::eInvalidArgument;
  *extractor = nullptr;
  try {
    *extractor = tova::MakeObject<WebDataExtractor>(std::move(page), tracer)->Primary();
    return tova::sOk;
  } catch (...) {
    // Uses the tracer argument, since there is no object to ask for one; the function is noexcept,
    // so an escaping exception would end the process.
    return tova::ManageException(tracer, nullptr);
  }
}

}  // namespace mardel
}  // namespace ostrel
