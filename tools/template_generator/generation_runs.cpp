/*
 * Two runs turn a corpus directory into templates along the same path: pages are loaded and
 * numbered, then grouped, groups with a small reference page are dropped, and each remaining group
 * is described, given its text and appended to the caller's list. Page ids tie the stages
 * together: URLs and domain counts are looked up by id in a map, so a page's URL must be entered
 * before its group is described. The domain filter comes last and looks at the caller's whole
 * list, entries from before the run included.
 */
#include "tools/template_generator/generation_runs.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "tools/template_generator/candidate_group.h"
#include "tools/template_generator/difference_grouping.h"
#include "tools/template_generator/domain_count.h"
#include "tools/template_generator/position.h"
#include "tools/template_generator/run_trace.h"
#include "tools/template_generator/template_detection.h"
#include "tools/template_generator/template_text.h"
#include "utils/message_builder.h"
#include "web_analysis/classification/node_keys.h"

namespace web_analysis {
namespace classification {
namespace {

// Removes the groups whose reference page has fewer than `minNodes` nodes; returns how many.
uint64_t DropSmallGroups(CandidateGroups& groups, uint64_t minNodes) {
  const size_t before = groups.size();
  // The limit itself passes: with minNodes 10, a reference page of 10 nodes stays and one of 9
  // goes. The sizes of the group's other pages are not looked at.
  groups.remove_if(
      [&](const CandidateGroup& group) { return group.html->nodes.size() < minNodes; });
  return before - groups.size();
}

// Removes the templates of fewer than `minDomains` registrable domains; returns how many.
uint64_t DropFewDomains(GeneratedTemplates& templates, uint64_t minDomains) {
  const size_t before = templates.size();
  templates.remove_if([&](const GeneratedTemplate& entry) { return entry.domains < minDomains; });
  return before - templates.size();
}

// Everything of a group's template but its text.
GeneratedTemplate Describe(const CandidateGroup& group, const IdUrls& urls,
                           const std::shared_ptr<phishing::IDataProvider>& suffixes) {
  GeneratedTemplate generated;
  generated.hash = group.html->hash;
  // Throws std::out_of_range when the id has no URL, so both runs fill `urls` before they get
  // here.
  generated.url = urls.at(group.html->id);
  // A set, so pages that share a URL give one entry and `urls` can be shorter than the group's
  // page list.
  for (const HtmlPtr& page : group.pages) generated.urls.insert(urls.at(page->id));
  generated.attributePositions = group.attributePositions;
  generated.textPositions = group.textPositions;
  generated.domains = CountDomains(urls, group.pages, suffixes);
  return generated;
}

// The attribute spans followed by the text spans.
std::vector<Position> AllPositions(const CandidateGroup& group) {
  // Works on a copy, so the group keeps its two lists apart. The result is joined, not sorted: a
  // text span can lie before an attribute span that precedes it in the list.
  std::vector<Position> positions = group.attributePositions;
  positions.insert(positions.end(), group.textPositions.begin(), group.textPositions.end());
  return positions;
}

void TraceGenerated(const std::shared_ptr<ml::ITracer2>& tracer,
                    const GeneratedTemplates& templates, uint64_t pages) {
  // A URL matched by two templates counts twice, and entries the list held before the run count
  // too, while `pages` covers the current run alone.
  uint64_t urls = 0;
  for (const GeneratedTemplate& entry : templates) urls += entry.urls.size();
  Trace(tracer, kProgress,
        MessageBuilder()
            .Append("Generated ")
            .AppendNumber(uint64_t{templates.size()})
            .Append(" templates total with ")
            .AppendNumber(urls)
            .Append(" matched urls from ")
            .AppendNumber(pages));
}

// The node-keys texts of the pages: how many and the most pages of one.
void CountStructures(const std::vector<HtmlPtr>& pages, RunSummary& summary) {
  std::map<std::string, uint64_t> pagesByKeys;
  for (const HtmlPtr& page : pages) {
    // The count already includes this page, so the running maximum needs no second pass: key texts
    // A, B, A count 1, 1, 2 and give largestStructure 2 and structureKeys 2.
    const uint64_t count = ++pagesByKeys[JoinNodeKeys(page->nodes)];
    summary.largestStructure = std::max(summary.largestStructure, count);
  }
  summary.structureKeys = pagesByKeys.size();
}

// The records of one structure group's pages, ids counted on from `nextId` for every pair,
// loaded or not, each id's URL entered in `urls`.
std::vector<HtmlPtr> LoadGroup(const std::vector<UrlPath>& pairs, DataType::Value encoding,
                               uint64_t& nextId, IdUrls& urls,
                               const std::shared_ptr<ml::ITracer2>& tracer) {
  std::vector<HtmlPtr> pages;
  for (const UrlPath& pair : pairs) {
    // The id is used up even when the load fails, which keeps ids unique across groups. With
    // nextId 5 and three pairs of which the second fails, the pages get ids 5 and 7, `urls` gains
    // 5 to 7, and nextId ends at 8.
    const uint64_t id = nextId++;
    urls[id] = pair.first;
    if (std::optional<std::string> text = LoadHtml(pair.second, encoding, tracer)) {
      pages.push_back(std::make_shared<Html>(id, std::move(*text)));
    }
  }
  return pages;
}

}  // namespace

RunSummary GenerateTemplatesFromDiffs(const Settings& settings,
                                      const std::shared_ptr<phishing::IDataProvider>& suffixes,
                                      const strings::Counters& limits, DataType::Value encoding,
                                      const std::string& directory, GeneratedTemplates& out,
                                      const std::shared_ptr<ml::ITracer2>& tracer) {
  Trace(tracer, kProgress, "Find htmls...");
  UrlsInfo urlsInfo;
  Htmls pages;
  LoadHtmls(directory, encoding, urlsInfo, pages, tracer);
  IdUrls urls;
  // Keys the URLs by index in urlsInfo, so the page records must be numbered the same way for
  // Describe to find the right URL.
  for (uint64_t id = 0; id < urlsInfo.size(); ++id) urls[id] = urlsInfo[id].first;
  if (pages.size() != urlsInfo.size()) throw std::runtime_error("urls_info.size() == nodes.size()");

  Trace(tracer, kProgress, "Processing...");
  RunSummary summary;
  summary.pages = pages.size();
  CountStructures(pages, summary);
  CandidateGroups groups;
  GroupByDifferences(settings, limits, pages, groups);
  // Taken before the filter, so `groups` includes the ones that fewNodes then counts as removed.
  summary.groups = groups.size();
  summary.fewNodes = DropSmallGroups(groups, settings.minNodesAtHtml);

  // Collected apart from `out`, so an exception while a group is described or its text written
  // leaves the caller's list as it was.
  GeneratedTemplates generated;
  for (const CandidateGroup& group : groups) {
    GeneratedTemplate entry = Describe(group, urls, suffixes);
    entry.text = ReplacedWholeSpans(*group.html, AllPositions(group));
    generated.push_back(std::move(entry));
  }
  // Relinks the list nodes without copying the entries. The filter after it sees old and new
  // entries alike, so fewDomains can include templates that were in the list before.
  out.splice(out.end(), generated);
  summary.fewDomains = DropFewDomains(out, settings.minOrgDomains);
  TraceGenerated(tracer, out, urlsInfo.size());
  return summary;
}

RunSummary GenerateTemplatesFromTagsMap(const Settings& settings,
                                        const std::shared_ptr<phishing::IDataProvider>& suffixes,
                                        DataType::Value encoding, const std::string& directory,
                                        GeneratedTemplates& out, UrlPaths& urlPaths,
                                        const std::shared_ptr<ml::ITracer2>& tracer) {
  Trace(tracer, kProgress, "BuildTagsMap...");
  Trace(tracer, kProgress, MessageBuilder().Append("pathUrls=").Append(directory));
  HtmlGroups structures;
  LoadHtmlGroups(directory, encoding, structures, urlPaths, tracer);

  Trace(tracer, kProgress, "Processing...");
  // Shared by all structure groups and kept until the end, because the groups are described only
  // after the last structure has been processed.
  IdUrls urls;
  CandidateGroups groups;
  uint64_t structure = 1;
  uint64_t nextId = 0;
  uint64_t pageTotal = 0;
  RunSummary summary;
  summary.structureKeys = structures.size();
  for (const auto& [keys, pairs] : structures) {
    pageTotal += pairs.size();
    summary.largestStructure = std::max<uint64_t>(summary.largestStructure, pairs.size());
    // A lone page has nothing to differ from: it is not loaded and gets no id, though it has
    // already counted towards pageTotal and largestStructure.
    if (pairs.size() > 1) {
      const std::vector<HtmlPtr> pages = LoadGroup(pairs, encoding, nextId, urls, tracer);
      try {
        // `pages` can be shorter than `pairs`, even empty, when files do not load. The groups
        // found in all structures gather in the one list.
        DetectTemplates(settings, pages, groups, tracer);
      } catch (const std::exception& e) {
        Trace(tracer, kError, MessageBuilder().Append(e.what()));
        throw;
      }
    }
    // Counting starts at 1, so the trace comes after every tenth structure: 25 structures are
    // reported at 10 and 20.
    if (structure % 10 == 0) TraceProgress(tracer, structure, structures.size());
    ++structure;
  }
  summary.pages = pageTotal;
  summary.groups = groups.size();
  summary.fewNodes = DropSmallGroups(groups, settings.minNodesAtHtml);

  for (const CandidateGroup& group : groups) {
    // Stays outside the try block: a page id without URL ends the run instead of being counted as
    // an unbuilt text.
    GeneratedTemplate entry = Describe(group, urls, suffixes);
    try {
      // A copy, so that the shared page record keeps its own text whatever happens to the string
      // passed on.
      std::string text = group.html->text;
      entry.text = BuildTemplateText(text, AllPositions(group));
    } catch (const std::exception& e) {
      Trace(tracer, kWarning,
            MessageBuilder()
                .Append("Cannot build template for url: ")
                .Append(entry.url)
                .Append(". Description: ")
                .Append(e.what()));
      ++summary.unbuilt;
      continue;
    }
    out.push_back(std::move(entry));
  }
  summary.fewDomains = DropFewDomains(out, settings.minOrgDomains);
  TraceGenerated(tracer, out, pageTotal);
  // Both numbers say how many entries were removed, not what the limits are: templates for the
  // domains, candidate groups for the nodes.
  Trace(tracer, kProgress,
        MessageBuilder()
            .Append("Filtered: max org domains: [")
            .AppendNumber(summary.fewDomains)
            .Append("], min nodes at html: [")
            .AppendNumber(summary.fewNodes)
            .Append("]"));
  return summary;
}

}  // namespace classification
}  // namespace web_analysis
