// The template_generator program: runs one generation over a corpus directory and writes the
// JSON document of its templates. main() calls it on the main thread; tests call it directly.
#ifndef TOOLS_TEMPLATE_GENERATOR_PROGRAM_H_
#define TOOLS_TEMPLATE_GENERATOR_PROGRAM_H_

#include <ostream>
#include <string>
#include <vector>

namespace template_generator {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// `args` are the arguments after the program name. The document goes to `out` (or the --out
// file), traces and errors to `err`. Returns kExitOk when the run finished, also without a
// template; kExitFailed when it threw, its text on `err`; kExitUsage for a bad command line,
// with the usage on `err`.
int RunProgram(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace template_generator

#endif  // TOOLS_TEMPLATE_GENERATOR_PROGRAM_H_
