/*
 * Turns a command line into one generation run and an exit code. RunProgram parses the arguments
 * and hands them to Generate, which picks the suffix rules, runs the chosen generation and writes
 * its document. Generate reports failure by throwing, and RunProgram turns that into text and a
 * code. Traces, notes and errors go to `err`, so `out` carries nothing but the document or the
 * requested help.
 */
#include "tools/template_generator/program.h"

#include <exception>
#include <memory>
#include <sstream>
#include <string>

#include "engine/data_providers/domains.h"
#include "tools/template_generator/command_line.h"
#include "tools/template_generator/generation_runs.h"
#include "tools/template_generator/generator_output.h"
#include "tools/template_generator/stream_tracer.h"
#include "tools/template_generator/suffix_file.h"
#include "utils/files.h"

namespace template_generator {
namespace {

using web_analysis::classification::GeneratedTemplates;
using web_analysis::classification::RunSummary;
using web_analysis::classification::UrlPaths;

constexpr char kName[] = "template_generator: ";

// Whether a limit of the diffs run lets pages of different node sequences group.
bool AnyLimit(const web_analysis::classification::strings::Counters& limits) {
  const web_analysis::classification::strings::Counters none;
  // The counters are unsigned, so lying within all-zero limits means that each is zero; a single
  // addedCount of 1 already makes this true.
  return !web_analysis::classification::strings::IsWithin(limits, none);
}

// One line on why a run generated no template.
std::string NoTemplateReason(const Options& options, const RunSummary& summary) {
  const auto& settings = options.settings;
  std::ostringstream line;
  line << "no template generated: ";
  // With keysOnly, pages can group only under one structure key, so a largestStructure of 1
  // explains the missing groups by itself. Once a diffs run has a nonzero limit, pages of
  // different keys may group too, and the reason falls through to minHtmlsAtGroup.
  const bool keysOnly = options.run == Run::Tags || !AnyLimit(options.limits);
  if (summary.pages == 0) {
    line << "the corpus holds no usable page";
  } else if (summary.groups == 0 && summary.largestStructure < 2 && keysOnly) {
    line << "no two pages share a structure key (pages: " << summary.pages
         << ", structure keys: " << summary.structureKeys << ")";
  } else if (summary.groups == 0) {
    // Also reached when pages do share a key, for instance 3 pages of one key with
    // minHtmlsAtGroup=5.
    line << "no group reached minHtmlsAtGroup=" << settings.minHtmlsAtGroup
         << " pages whose differences may vary (pages: " << summary.pages
         << ", structure keys: " << summary.structureKeys
         << ", most pages of one key: " << summary.largestStructure << ")";
  } else {
    line << "every group fell below a minimum (groups: " << summary.groups
         << ", below minNodesAtHtml=" << settings.minNodesAtHtml << ": " << summary.fewNodes;
    // The count of unbuildable texts is shown for the tags run alone.
    if (options.run == Run::Tags) line << ", text not buildable: " << summary.unbuilt;
    line << ", below minOrgDomains=" << settings.minOrgDomains << ": " << summary.fewDomains << ")";
  }
  return line.str();
}

// Runs the generation the options ask for and writes its document.
void Generate(const Options& options, std::ostream& out, std::ostream& err) {
  auto tracer = std::make_shared<StreamTracer>(err, options.traceLevel);
  // Without a suffix file the provider is a default-constructed Domains. A file that fails to load
  // throws here, before any generation starts.
  std::shared_ptr<phishing::IDataProvider> suffixes =
      options.suffixes.empty() ? std::make_shared<phishing::data_providers::Domains>()
                               : LoadSuffixFile(options.suffixes);
  GeneratedTemplates templates;
  UrlPaths urlPaths;
  // Both runs fill `templates`, but only the tags run receives `urlPaths`.
  const RunSummary summary = options.run == Run::Diffs
                                 ? web_analysis::classification::GenerateTemplatesFromDiffs(
                                       options.settings, suffixes, options.limits, options.encoding,
                                       options.corpus, templates, tracer)
                                 : web_analysis::classification::GenerateTemplatesFromTagsMap(
                                       options.settings, suffixes, options.encoding, options.corpus,
                                       templates, urlPaths, tracer);
  // An empty result is a note, not a failure: the document is still written and the exit code
  // stays kExitOk.
  if (templates.empty()) err << kName << NoTemplateReason(options, summary) << "\n";
  // Null tells the document maker that the run collected no URL paths, which an empty map would
  // not.
  const UrlPaths* paths = options.run == Run::Tags ? &urlPaths : nullptr;
  // The document is complete in memory before the output is touched, so an exception up to here
  // leaves an existing output file as it was.
  const std::string document = WriteOutputDocument(MakeOutputDocument(templates, paths, tracer));
  if (options.out.empty()) {
    out << document << std::flush;
  } else {
    utils::WriteFile(options.out, document);
  }
}

}  // namespace

int RunProgram(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Options options;
  try {
    options = ParseCommandLine(args);
  } catch (const UsageError& e) {
    err << kName << e.what() << "\n\n" << UsageText();
    return kExitUsage;
  }
  // Help ends the program before a suffix file or corpus is read, and its text goes to `out`,
  // while the usage after a bad command line goes to `err`.
  if (options.help) {
    out << UsageText();
    return kExitOk;
  }
  try {
    Generate(options, out, err);
  } catch (const std::exception& e) {
    err << kName << e.what() << "\n";
    return kExitFailed;
  } catch (...) {
    // Catches what does not derive from std::exception, so that such a throw also ends in an exit
    // code.
    err << kName << "unknown exception\n";
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace template_generator
