// The command line of the template_generator program: which run, the corpus and how it is
// stored, where the suffix rules and the output are, how much is traced, and the settings and
// limits given by field name. Parsed once on the main thread.
#ifndef TOOLS_TEMPLATE_GENERATOR_COMMAND_LINE_H_
#define TOOLS_TEMPLATE_GENERATOR_COMMAND_LINE_H_

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/data_type.h"
#include "tools/template_generator/settings.h"
#include "tools/template_generator/string_diff.h"

namespace template_generator {

enum class Run { Diffs, Tags };

struct Options {
  bool help = false;
  Run run = Run::Diffs;
  std::string corpus;
  web_analysis::DataType::Value encoding = web_analysis::DataType::String;
  // Empty: no suffix rules.
  std::string suffixes;
  // Empty: standard output.
  std::string out;
  int traceLevel = 700;
  web_analysis::classification::Settings settings;
  // Of the diffs run; all 0 unless given.
  web_analysis::classification::strings::Counters limits;
};

// A command line that cannot be run; the text says why.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The settings a run gets for the fields not given on the command line.
web_analysis::classification::Settings DefaultSettings();

// The arguments after the program name; with "--help" or "-h" anywhere only `help` is set.
// Throws UsageError for an unknown run or option, a
// missing corpus, or a value that is not a decimal number in its field's range.
Options ParseCommandLine(const std::vector<std::string>& args);

// The usage text, the default settings included.
std::string UsageText();

}  // namespace template_generator

#endif  // TOOLS_TEMPLATE_GENERATOR_COMMAND_LINE_H_
