/*
 * Looks up two ready-made digests of an HTML page in the hash lists, one lookup per result. Both
 * go through the same helper, which adds the result first and then stops early if the page is not
 * HTML or has no such digest. Nothing is hashed here: the digests are items of the page.
 */
#include "engine/match_html_by_hash.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "engine/match_values_in_provider.h"
#include "engine/page_item.h"
#include "web_analysis/content_type.h"
#include "web_analysis/web_data_getters.h"

namespace phishing {
namespace analysis {

using web_analysis::WebDataItem;
using Digest = std::array<uint8_t, 32>;

MatchHtmlByHash::MatchHtmlByHash(std::shared_ptr<ml::ITracer2> tracer)
    : ml::Traceability(std::move(tracer)),
      features{Match::ToString(Match::matchHtmlByHash),
               Match::ToString(Match::matchHtmlNormalizedByHash)} {}

void MatchHtmlByHash::Match(const std::shared_ptr<web_analysis::WebDataExtractor>& page,
                            const std::shared_ptr<IDataProviders>& providers,
                            const ISessionResources* resources, MatchResults& results) const {
  // The two lookups do not depend on each other: a hit on the raw body does not stop the
  // normalised one, and a missing digest ends only its own lookup.
  MatchDigest(Match::matchHtmlByHash, WebDataItem::HtmlHash, *page, providers, resources, results);
  MatchDigest(Match::matchHtmlNormalizedByHash, WebDataItem::HtmlNormalizedHash, *page, providers,
              resources, results);
}

void MatchHtmlByHash::MatchDigest(Match::Value id, WebDataItem key,
                                  web_analysis::WebDataExtractor& page,
                                  const std::shared_ptr<IDataProviders>& providers,
                                  const ISessionResources* resources, MatchResults& results) const {
  // Added before the early returns, so a page that is not HTML still has an entry for `id` among
  // its results.
  MatchResult& result = GetOrAddMatchResult(id, results);
  const auto type =
      web_analysis::GetWebDataItem<web_analysis::ContentType>(page, WebDataItem::ContentType);
  if (type != web_analysis::ContentType::HTML) return;
  const auto* digest = ReadPageItem<Digest>(page, key, Tracer());
  if (digest == nullptr) return;
  // The view covers the 32 raw digest bytes, not 64 hex digits, and carries its length, so a zero
  // byte within the digest does not cut it short. It points into the page's item and is valid only
  // as long as that is.
  const std::string_view bytes(reinterpret_cast<const char*>(digest->data()), digest->size());
  MatchValuesInProvider(result, bytes, {"equal"}, providers, resources, GetTracer());
}

}  // namespace analysis
}  // namespace phishing
