// The two template generation runs: a corpus directory of saved pages becomes a list of
// generated templates, groups of similar pages each summarised by its reference page's text
// with the varying spans replaced by the placeholder GUID.
//  - GenerateTemplatesFromDiffs groups page records by the differences of their node sequences
//    and writes each text by plain span replacement.
//  - GenerateTemplatesFromTagsMap groups pages by their node-keys text, detects templates within
//    each structure group and builds each text with the re-parse check of BuildTemplateText.
// Both append to the caller's list, drop from the whole list the templates of too few
// registrable domains, and write nothing to disk. Offline, on the caller's thread; the tracer
// may be empty.
#ifndef TOOLS_TEMPLATE_GENERATOR_GENERATION_RUNS_H_
#define TOOLS_TEMPLATE_GENERATOR_GENERATION_RUNS_H_

#include <cstdint>
#include <memory>
#include <string>

#include "engine/data_type.h"
#include "engine/ml_tracer.h"
#include "tools/template_generator/generated_template.h"
#include "tools/template_generator/page_corpus.h"
#include "tools/template_generator/settings.h"
#include "tools/template_generator/string_diff.h"

namespace phishing {
class IDataProvider;
}

namespace web_analysis {
namespace classification {

// What a run met on its way, for saying why it generated no template.
struct RunSummary {
  // Pages of the corpus (tags: every pair of a structure key, loaded or not).
  uint64_t pages = 0;
  // Distinct node-keys texts among them, and the most pages that share one.
  uint64_t structureKeys = 0;
  uint64_t largestStructure = 0;
  // Candidate groups found, and how many of them each filter removed.
  uint64_t groups = 0;
  uint64_t fewNodes = 0;
  uint64_t unbuilt = 0;  // tags: texts that could not be built
  uint64_t fewDomains = 0;
};

// `suffixes` is the public-suffix store that domains are counted by; `limits` bound the
// structural difference of two pages of one group. Returns what the run met. Throws
// std::runtime_error "urls_info.size() == nodes.size()" when the loaded lists disagree, and
// passes on the corpus listing's filesystem error and the grouping's failures, `out` unchanged.
RunSummary GenerateTemplatesFromDiffs(const Settings& settings,
                                      const std::shared_ptr<phishing::IDataProvider>& suffixes,
                                      const strings::Counters& limits, DataType::Value encoding,
                                      const std::string& directory, GeneratedTemplates& out,
                                      const std::shared_ptr<ml::ITracer2>& tracer);

// Also appends each loaded page's path to `urlPaths`. A detection failure is traced at 300 and
// passed on, `out` unchanged; a group whose text cannot be built is traced at 500 and skipped.
RunSummary GenerateTemplatesFromTagsMap(const Settings& settings,
                                        const std::shared_ptr<phishing::IDataProvider>& suffixes,
                                        DataType::Value encoding, const std::string& directory,
                                        GeneratedTemplates& out, UrlPaths& urlPaths,
                                        const std::shared_ptr<ml::ITracer2>& tracer);

}  // namespace classification
}  // namespace web_analysis

#endif  // TOOLS_TEMPLATE_GENERATOR_GENERATION_RUNS_H_
