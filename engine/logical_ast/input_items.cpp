/*
 * Maps page-part names to lookup items through two static tables whose entries are closures, each
 * built around one PagePart descriptor. A closure reads the page's cached value with ReadTexts and
 * appends either one view per text or a single decimal count. MakeItems runs the closures in name
 * order over whichever table the public function passes in. The Check functions use the same
 * FindProducer lookup without a page, so a name that passes its check is also found when the items
 * are made.
 */
#include "engine/logical_ast/input_items.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "web_analysis/content_type.h"
#include "web_analysis/web_data_extractor.h"
#include "web_analysis/web_data_getters.h"

namespace logical_ast {
namespace {

using web_analysis::ContentType;
using web_analysis::WebDataExtractor;
using web_analysis::WebDataItem;

// Appends the items of one named page part.
using Producer = std::function<void(const PagePtr&, InputItems&)>;
using ProducerTable = std::unordered_map<std::string, Producer>;

// The content type a page part needs, if any.
enum class Condition { kNone, kHtml, kJavaScript };
// How the part's value is held: one text, a list of texts, or the shared body.
enum class Shape { kText, kTexts, kBody };

// Shape must agree with the type the extractor stores under `key`, because ReadTexts picks the
// type it asks for from the shape alone. Count reads the shape too, to choose between a length and
// an element count.
struct PagePart {
  WebDataItem key;
  Condition condition;
  Shape shape;
};

constexpr PagePart kUrl{WebDataItem::Url, Condition::kNone, Shape::kText};
constexpr PagePart kHtml{WebDataItem::HtmlText, Condition::kHtml, Shape::kText};
constexpr PagePart kHtmlNormalizedHash{WebDataItem::HtmlNormalizedHashHex, Condition::kHtml,
                                       Shape::kText};
constexpr PagePart kHeaderTitles{WebDataItem::HeaderTitles, Condition::kHtml, Shape::kTexts};
constexpr PagePart kComments{WebDataItem::Comments, Condition::kHtml, Shape::kTexts};
constexpr PagePart kSashimiFullHash{WebDataItem::SashimiFullHashHex, Condition::kHtml,
                                    Shape::kText};
constexpr PagePart kSashimiLiteHash{WebDataItem::SashimiLiteHashHex, Condition::kHtml,
                                    Shape::kText};
constexpr PagePart kJavaScript{WebDataItem::JavaScript, Condition::kJavaScript, Shape::kBody};
constexpr PagePart kCertificateHash{WebDataItem::LeafCertificateHashHex, Condition::kNone,
                                    Shape::kText};
constexpr PagePart kIssuerCn{WebDataItem::LeafCertificateIssuerCn, Condition::kNone, Shape::kText};
constexpr PagePart kSubjectCn{WebDataItem::LeafCertificateSubjectCn, Condition::kNone,
                              Shape::kText};
constexpr PagePart kSubjectO{WebDataItem::LeafCertificateSubjectO, Condition::kNone, Shape::kText};
constexpr PagePart kCertificateDomains{WebDataItem::LeafCertificateDomains, Condition::kNone,
                                       Shape::kTexts};

// The content type is fetched only for a conditional part, so URL and certificate parts do not
// depend on it.
bool MeetsCondition(WebDataExtractor& page, Condition condition) {
  if (condition == Condition::kNone) return true;
  const ContentType type =
      web_analysis::GetWebDataItem<ContentType>(page, WebDataItem::ContentType);
  // Any condition other than kHtml ends up compared with JavaScript here, so a new Condition value
  // needs its own branch.
  return type == (condition == Condition::kHtml ? ContentType::HTML : ContentType::JavaScript);
}

// The part's texts as views into the page's cached values: one for a text part, any number for
// a list part; none when the page lacks the part. The URL is always stored, so a missing URL
// is an error.
using Texts = std::vector<std::string_view>;

// No value and an empty list are different results: a cached list without elements gives an
// engaged, empty Texts. Values then adds nothing, while Count adds "0".
std::optional<Texts> ReadTexts(WebDataExtractor& page, const PagePart& part) {
  if (!MeetsCondition(page, part.condition)) return std::nullopt;
  if (part.key == WebDataItem::Url) {
    return Texts{web_analysis::GetWebDataItem<std::string>(page, part.key)};
  }
  switch (part.shape) {
    case Shape::kText:
      if (const auto* text = web_analysis::GetWebDataItemPtr<std::string>(page, part.key)) {
        return Texts{*text};
      }
      break;
    case Shape::kTexts:
      if (const auto* list =
              web_analysis::GetWebDataItemPtr<std::vector<std::string>>(page, part.key)) {
        // Only views are built; the strings stay in the page's cached vector.
        return Texts(list->begin(), list->end());
      }
      break;
    case Shape::kBody:
      if (const auto* body =
              web_analysis::GetWebDataItemPtr<std::shared_ptr<const std::string>>(page, part.key)) {
        // The cached value is itself a shared pointer, which may be null; the first dereference
        // reaches the pointer and the second the text. The view takes no share in the body, so the
        // page has to keep it alive.
        if (*body != nullptr) return Texts{**body};
      }
      break;
  }
  return std::nullopt;
}

// `part` is captured by copy, so the producer stored in a static table does not depend on the
// argument's lifetime.
Producer Values(const PagePart& part) {
  return [part](const PagePtr& page, InputItems& out) {
    const std::optional<Texts> texts = ReadTexts(*page, part);
    if (!texts) return;
    for (std::string_view text : *texts) {
      out.push_back(std::make_shared<phishing::items::StringRef>(text));
    }
  };
}

Producer Count(const PagePart& part) {
  return [part](const PagePtr& page, InputItems& out) {
    // The length of a text, or the number of elements of a list.
    const std::optional<Texts> texts = ReadTexts(*page, part);
    if (!texts) return;
    const uint64_t count = part.shape == Shape::kTexts ? texts->size() : texts->front().size();
    // The decimal text is a temporary, so the item has to own it; a StringRef would dangle.
    out.push_back(std::make_shared<phishing::items::String>(std::to_string(count)));
  };
}

// "certificate_hash" and "leaf_certificate_hash" read the same part, so a feature that names both
// gets the same text twice.
const ProducerTable& ValueTable() {
  static const ProducerTable table{
      {"url", Values(kUrl)},
      {"html", Values(kHtml)},
      {"html_normalized_hash", Values(kHtmlNormalizedHash)},
      {"header_titles", Values(kHeaderTitles)},
      {"comments", Values(kComments)},
      {"sashimi_full_hash", Values(kSashimiFullHash)},
      {"sashimi_lite_hash", Values(kSashimiLiteHash)},
      {"javascript", Values(kJavaScript)},
      {"certificate_hash", Values(kCertificateHash)},
      {"leaf_certificate_hash", Values(kCertificateHash)},
      {"leaf_certificate_issuer_cn", Values(kIssuerCn)},
      {"leaf_certificate_subject_cn", Values(kSubjectCn)},
      {"leaf_certificate_subject_o", Values(kSubjectO)},
      {"leaf_certificate_domains", Values(kCertificateDomains)},
  };
  return table;
}

// The hash names of ValueTable have no entry here, so asking for the count of a hash fails in
// FindProducer.
const ProducerTable& CountTable() {
  static const ProducerTable table{
      {"url", Count(kUrl)},
      {"html", Count(kHtml)},
      {"header_titles", Count(kHeaderTitles)},
      {"comments", Count(kComments)},
      {"javascript", Count(kJavaScript)},
      {"leaf_certificate_issuer_cn", Count(kIssuerCn)},
      {"leaf_certificate_subject_cn", Count(kSubjectCn)},
      {"leaf_certificate_subject_o", Count(kSubjectO)},
      {"leaf_certificate_domains", Count(kCertificateDomains)},
  };
  return table;
}

// The returned reference stays valid because both tables are static and never modified once built.
const Producer& FindProducer(const ProducerTable& table, const std::string& name) {
  const auto found = table.find(name);
  if (found == table.end()) {
    throw std::runtime_error("Input item name is not supported: " + name);
  }
  return found->second;
}

InputItems MakeItems(const ProducerTable& table, const std::vector<std::string>& names,
                     const PagePtr& page) {
  InputItems items;
  for (const std::string& name : names) {
    const Producer& produce = FindProducer(table, name);
    // The name is looked up first, so an unknown name is reported even when the page is null. With
    // no names at all the loop does not run, and a null page gives an empty result instead of an
    // error.
    if (page == nullptr) throw std::runtime_error("Invalid argument: page is nullptr");
    produce(page, items);
  }
  return items;
}

// The producer found is discarded; only the exception for the first unknown name matters.
void CheckNames(const ProducerTable& table, const std::vector<std::string>& names) {
  for (const std::string& name : names) FindProducer(table, name);
}

}  // namespace

// `page` is released when this returns, so the caller has to hold its own reference for as long as
// it reads the StringRef items.
InputItems MakeInputItemsFromNames(const std::vector<std::string>& names, PagePtr page) {
  return MakeItems(ValueTable(), names, page);
}

// These items own their text and do not depend on the page after the call.
InputItems MakeInputItemsCountFromNames(const std::vector<std::string>& names, PagePtr page) {
  return MakeItems(CountTable(), names, page);
}

void CheckInputItemNames(const std::vector<std::string>& names) { CheckNames(ValueTable(), names); }

void CheckInputItemCountNames(const std::vector<std::string>& names) {
  CheckNames(CountTable(), names);
}

}  // namespace logical_ast
