/*
 * Hands the text of an HTML page to the provider lookup as one string, with three kinds of
 * comparison in a single call. The steps before it only decide whether there is a text to look up.
 */
#include "engine/match_substrings.h"

#include <utility>

#include "engine/match_values_in_provider.h"
#include "engine/page_item.h"
#include "web_analysis/content_type.h"
#include "web_analysis/web_data_getters.h"

namespace phishing {
namespace analysis {

using web_analysis::WebDataItem;

MatchSubstrings::MatchSubstrings(std::shared_ptr<ml::ITracer2> tracer)
    : ml::Traceability(std::move(tracer)),
      features{Match::ToString(Match::matchHasSubstringsNormalized)} {}

void MatchSubstrings::Match(const std::shared_ptr<web_analysis::WebDataExtractor>& page,
                            const std::shared_ptr<IDataProviders>& providers,
                            const ISessionResources* resources, MatchResults& results) const {
  // Comes before the checks so that the entry exists for pages of other types and for pages whose
  // text cannot be read.
  MatchResult& result = GetOrAddMatchResult(Match::matchHasSubstringsNormalized, results);

  const auto type =
      web_analysis::GetWebDataItem<web_analysis::ContentType>(*page, WebDataItem::ContentType);
  if (type != web_analysis::ContentType::HTML) return;
  const auto* text = ReadPageItem<std::string>(*page, WebDataItem::HtmlText, Tracer());
  // Null means that the page gave no text; an empty text is not null and does go on to the lookup.
  if (text == nullptr) return;
  MatchValuesInProvider(result, *text, {"equal", "include", "regex-default"}, providers, resources,
                        GetTracer());
}

}  // namespace analysis
}  // namespace phishing
