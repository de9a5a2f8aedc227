/*
 * Compares a page's nodes with the stored templates, using a digest as a filter so that few
 * templates need the full comparison. Match first lists every known name, then leaves as soon as
 * the type, text, size or digest rules the page out, and only then reads the nodes and tries the
 * candidates. The table is shared through a pointer, and `names` has to stay in step with it,
 * which the constructor and AddTemplate see to.
 */
#include "engine/match_templates.h"

#include <stdexcept>
#include <utility>

#include "engine/page_item.h"
#include "engine/sha256.h"
#include "web_analysis/content_type.h"
#include "web_analysis/node_records.h"
#include "web_analysis/web_data_getters.h"

namespace phishing {
namespace analysis {

using web_analysis::WebDataItem;

MatchTemplates::MatchTemplates(std::shared_ptr<TemplateTable> templates,
                               std::shared_ptr<ml::ITracer2> tracer)
    : ml::Traceability(std::move(tracer)),
      templates(std::move(templates)),
      features{Match::ToString(Match::matchNodeTemplate)} {
  // `this->` is needed: the parameter has the same name as the member and is null after the move.
  if (!this->templates) throw std::runtime_error("Logic error: templates must be set");
  for (const auto& entry : *this->templates) {
    for (const auto& nodeTemplate : entry.second) names.insert(nodeTemplate->GetName());
  }
}

void MatchTemplates::Match(const std::shared_ptr<web_analysis::WebDataExtractor>& page,
                           const std::shared_ptr<IDataProviders>& /*providers*/,
                           const ISessionResources* /*resources*/, MatchResults& results) const {
  // Every template name is listed, negative unless a template of that name fits below.
  auto hint = results.begin();
  // The set yields its names in ascending order, so the place after the last entry is a good hint
  // for the next one; a poor hint costs time, not correctness. An entry that already exists under
  // a name is kept as it is.
  for (const std::string& name : names) {
    hint = results.try_emplace(hint, name, MatchResult{Match::matchNodeTemplate, {}, false});
    ++hint;
  }

  const auto type =
      web_analysis::GetWebDataItem<web_analysis::ContentType>(*page, WebDataItem::ContentType);
  if (type != web_analysis::ContentType::HTML) return;
  const auto* text = ReadPageItem<std::string>(*page, WebDataItem::HtmlText, Tracer());
  if (text == nullptr) return;
  const auto maxSize = web_analysis::GetWebDataItem<unsigned long>(*page, WebDataItem::MaxHtmlSize);
  // A text of exactly the limit is still matched: with a limit of 1000, size 1000 goes on and 1001
  // stops.
  if (maxSize < text->size()) return;

  const auto* candidates = FindCandidates(*page);
  if (candidates == nullptr) return;
  // The nodes are asked for only once the digest has found candidates, so most of the work is
  // spared when no template is filed under it.
  const auto* nodes =
      ReadPageItem<std::vector<GumboQuery::CNode>>(*page, WebDataItem::Nodes, Tracer());
  if (nodes == nullptr) return;
  for (const auto& candidate : *candidates) {
    // The entry is found by the template's own name, so candidates that share a name write to one
    // result.
    MatchResult& result =
        GetOrAddMatchResult(Match::matchNodeTemplate, candidate->GetName(), results);
    // Templates of one name combine by "or": a result never turns negative again.
    const bool fits = candidate->Match(*nodes);
    result.positive = result.positive || fits;
  }
}

// The template is built before anything is stored, so if that throws, the table and both name
// lists stay unchanged. Without the insert into `names`, pages that the template does not fit
// would have no negative entry for it. Adding a name twice files two templates and lists it twice
// in `features`, but once in `names`.
void MatchTemplates::AddTemplate(const std::string& name, const std::string& html) {
  auto added = std::make_shared<Template>(std::string(name), html);
  (*templates)[added->GetKey()].push_back(added);
  features.push_back(name);
  names.insert(name);
}

// The pointer leads into the table itself, so the list behind it must not change while Match walks
// it.
const std::vector<std::shared_ptr<Template>>* MatchTemplates::FindCandidates(
    web_analysis::WebDataExtractor& page) const {
  const auto* keys = ReadPageItem<std::string>(page, WebDataItem::NodeKeysText, Tracer());
  if (keys == nullptr) return nullptr;
  // A page whose keys text is empty is still looked up, under the digest of empty input; only an
  // unreadable text skips the search.
  const std::string key = keys->empty() ? Sha256EmptyHex() : web_analysis::Sha256Hex(*keys);
  const auto entry = templates->find(key);
  return entry == templates->end() ? nullptr : &entry->second;
}

}  // namespace analysis
}  // namespace phishing
