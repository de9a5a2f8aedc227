// Counting the elements of a page that a tag filter matches.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/logical_ast/tag_filter.h"
#include "gumbo_query/document.h"
#include "utils/regex/regex_context.h"
#include "web_analysis/web_data_extractor.h"
#include "web_analysis/web_data_getters.h"

namespace web_analysis {

namespace {

using ::utils::regex::pcre2::IRegexContext;

// The candidates of the tag term: the elements its selector matches, or those whose start tag
// as written in the page (empty for elements the parser inserted) holds its pattern.
GumboQuery::CSelection Find(const GumboQuery::CDocument& document, const TagFilter& filter,
                            IRegexContext* context) {
  if (filter.tag.GetType() == TagFilter::Item::Type::String) {
    if (filter.tagSelector) return document.Find(*filter.tagSelector);
    return document.Find(GetItemString(filter.tag));
  }
  const ::utils::regex::pcre2::Regex& pattern = GetItemRegex(filter.tag);
  return document.FindByTag(
      [&](std::string_view startTag) { return pattern.Search(startTag, context); });
}

// Whether the element's first attribute whose name matches the term has a matching value.
bool HasAttribute(const GumboQuery::CNode& node, const TagFilter::Attribute& term,
                  IRegexContext* context) {
  std::string value;
  const bool found = node.FindAttribute(
      [&](std::string_view name) { return MatchItem(name, term.name, context); }, value);
  return found && (term.value.IsNil() || MatchItem(value, term.value, context));
}

bool HasAttributeTerms(const TagFilter& filter) {
  return std::any_of(filter.attributes.begin(), filter.attributes.end(),
                     [](const TagFilter::Attribute& term) { return !term.name.IsNil(); });
}

}  // namespace

int64_t WebDataExtractor::CountHtmlTags(const TagFilter& filter) {
  const ContentType* type = GetWebDataItemPtr<ContentType>(*this, WebDataItem::ContentType);
  if (type == nullptr) detail::ThrowMissing(WebDataItem::ContentType);
  if (*type != ContentType::HTML) return -1;
  if (filter.tag.IsNil()) return 0;
  const auto& document =
      GetWebDataItem<GumboQuery::CDocument>(*this, WebDataItem::Document, ContentType::HTML);

  // One set of match resources serves every search of the count.
  ::utils::regex::pcre2::RegexContext context;
  const GumboQuery::CSelection candidates = Find(document, filter, &context);
  if (!HasAttributeTerms(filter)) return static_cast<int64_t>(candidates.NodeCount());
  int64_t count = 0;
  for (uint64_t i = 0; i < candidates.NodeCount(); ++i) {
    const GumboQuery::CNode node = candidates.NodeAt(i);
    const bool passes = std::all_of(
        filter.attributes.begin(), filter.attributes.end(), [&](const TagFilter::Attribute& term) {
          return term.name.IsNil() || HasAttribute(node, term, &context);
        });
    if (passes) ++count;
  }
  return count;
}

}  // namespace web_analysis
