#include "tools/template_generator/program.h"

#include <exception>
#include <memory>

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
using web_analysis::classification::UrlPaths;

constexpr char kName[] = "template_generator: ";

// Runs the generation the options ask for and writes its document.
void Generate(const Options& options, std::ostream& out, std::ostream& err) {
  auto tracer = std::make_shared<StreamTracer>(err, options.traceLevel);
  std::shared_ptr<phishing::IDataProvider> suffixes =
      options.suffixes.empty() ? std::make_shared<phishing::data_providers::Domains>()
                               : LoadSuffixFile(options.suffixes);
  GeneratedTemplates templates;
  UrlPaths urlPaths;
  if (options.run == Run::Diffs) {
    web_analysis::classification::GenerateTemplatesFromDiffs(options.settings, suffixes,
                                                             options.limits, options.encoding,
                                                             options.corpus, templates, tracer);
  } else {
    web_analysis::classification::GenerateTemplatesFromTagsMap(
        options.settings, suffixes, options.encoding, options.corpus, templates, urlPaths, tracer);
  }
  const UrlPaths* paths = options.run == Run::Tags ? &urlPaths : nullptr;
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
    err << kName << "unknown exception\n";
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace template_generator
