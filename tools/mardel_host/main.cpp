// mardel_host: a command-line host for libmardel.so. Loads the module with dlopen the way a
// host does and drives it through its exports.
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/mardel_host/commands.h"

namespace {

constexpr char kUsage[] =
    "usage: mardel_host --module PATH [--trace-level N] [COMMAND [ARGS]]\n"
    "\n"
    "Loads the module with dlopen and drives it as a host would.\n"
    "\n"
    "options:\n"
    "  --module PATH      the module to load (libmardel.so)\n"
    "  --trace-level N    highest trace level printed to stderr (default 500)\n"
    "  --help             this text\n"
    "\n"
    "commands:\n"
    "  info               (default) exports, version record, class factories, unload answer\n"
    "  samples [--databases DIR]\n"
    "                     every bundled sample page of pages.json checked through one service\n"
    "                     over sample set A (or the database set of DIR): one line a page with\n"
    "                     its URL, verdict, the verdict pages.json expects, the triggered rules\n"
    "                     and the milliseconds of its check, then \"N pages, M as expected\";\n"
    "                     exit 1 when a verdict differs (the run command's default)\n"
    "  service            hand-over of two service instances, a mail session and its answers\n"
    "  load DIR           the session factory loads the database set of DIR, prints its identity\n"
    "  session DIR URL HTML\n"
    "                     a traffic session for URL over the database set of DIR, given the page\n"
    "                     file HTML; prints the session's answers\n"
    "  scan URL HTML [--certificate DER] [--databases DIR] [--content-type VALUE] [--audit]\n"
    "                     check the page file HTML as served from URL, as a host does: a\n"
    "                     traffic session through the service over the bundled sample set A\n"
    "                     (or the database set of DIR), with VALUE as the response's\n"
    "                     content type and the DER file as the leaf certificate; the page is\n"
    "                     appended in chunks. Prints the verdict, the verdict details and the\n"
    "                     statistics JSON in the verdict form and in the detailed form (an\n"
    "                     HTML session of session factory 0xc8de99fc, 0x3ec85b27 with --audit).\n"
    "                     No cloud answers and no page samples (the module's stubs)\n";

// All commands share one signature, so main can call whichever entry matches without knowing its
// arguments; each command checks its own.
struct Command {
  std::string_view name;
  int (*run)(const mardel_host::CommonOptions&, const std::vector<std::string>&, std::ostream&,
             std::ostream&);
};

// Searched from the front by exact name. A new command needs an entry here and a paragraph in
// kUsage, which is written by hand.
constexpr Command kCommands[] = {
    {"info", mardel_host::RunInfo}, {"service", mardel_host::RunService},
    {"load", mardel_host::RunLoad}, {"session", mardel_host::RunSession},
    {"scan", mardel_host::RunScan}, {"samples", mardel_host::RunSamples},
};

// Message and full usage go to stderr, leaving stdout to the reports. Returns the exit code so
// that callers can write `return UsageError(...)`.
int UsageError(std::string_view message) {
  std::cerr << "mardel_host: " << message << "\n\n" << kUsage;
  return mardel_host::kExitUsage;
}

bool ParseLevel(const std::string& text, uint32_t* level) {
  // Only one to four decimal digits pass, so the std::stoul below cannot throw or overflow: "0500"
  // gives 500, while "", "-1" and "10000" are refused. On refusal *level keeps its old value.
  if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != text.npos) {
    return false;
  }
  *level = static_cast<uint32_t>(std::stoul(text));
  return true;
}

}  // namespace

// Splits the words into common options, one command and its arguments, then returns the command's
// own exit code.
int main(int argc, char** argv) {
  mardel_host::CommonOptions options;
  std::string command;
  std::vector<std::string> args;
  // Common options may stand anywhere; the first other word is the command, the rest its
  // arguments.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes effect as soon as it is reached, even among a command's arguments, and before the
    // check that --module was given.
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return mardel_host::kExitOk;
    }
    if (arg == "--module" || arg == "--trace-level") {
      if (i + 1 >= argc) return UsageError(arg + " needs a value");
      // The next word is taken as the value whatever it looks like, and ++i keeps the loop from
      // seeing it again. When an option is repeated, the last value wins.
      const std::string value = argv[++i];
      if (arg == "--module") {
        options.module_path = value;
      } else if (!ParseLevel(value, &options.trace_level)) {
        return UsageError("--trace-level needs a number up to 9999");
      }
    } else if (command.empty() && arg.rfind("--", 0) != 0) {
      command = arg;
    } else {
      // Takes unknown options too, in their original order, and leaves them to the command.
      // "--audit scan URL" gives the command "scan" with the arguments "--audit" and "URL".
      args.push_back(arg);
    }
  }
  // Checked only after the loop, since --module may also follow the command.
  if (options.module_path.empty()) return UsageError("--module PATH is required");
  // Stray options without a command end up here as well: "--module m.so --foo" runs info with
  // "--foo", which info refuses as an unexpected argument.
  if (command.empty()) command = "info";
  for (const Command& known : kCommands) {
    if (known.name == command) return known.run(options, args, std::cout, std::cerr);
  }
  return UsageError("unknown command: " + command);
}
