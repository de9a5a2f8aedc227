// The host program's subcommands. Each takes the options common to all and its own arguments,
// writes its report to `out` and returns the process exit code. `err` (standard error) gets the
// module's trace records, usage errors and the files that cannot be read. Called from main() on
// the main thread.
#ifndef TOOLS_MARDEL_HOST_COMMANDS_H_
#define TOOLS_MARDEL_HOST_COMMANDS_H_

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace mardel_host {

// Exit codes.
constexpr int kExitOk = 0;
// An input file cannot be read, an export or a step is missing, or a call failed.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitLoadFailed = 4;

struct CommonOptions {
  std::string module_path;
  uint32_t trace_level = 500;
};

// Loads the module, reports its exports, version record, the answer for every class id (for
// the feedback senders also the interfaces a created object answers) and whether it may be
// unloaded.
int RunInfo(const CommonOptions& options, const std::vector<std::string>& args, std::ostream& out,
            std::ostream& err);

// Two service instances handed over one to the other, and a mail session opened through the
// older one: what the session answers.
int RunService(const CommonOptions& options, const std::vector<std::string>& args,
               std::ostream& out, std::ostream& err);

// The session factory given a storage over a directory of database files (SetStorage); prints
// the loaded set's identity.
int RunLoad(const CommonOptions& options, const std::vector<std::string>& args, std::ostream& out,
            std::ostream& err);

// A traffic session opened through the service (after SetStorage over a database directory)
// for a URL and a page file: the session's verdict and verdict information.
int RunSession(const CommonOptions& options, const std::vector<std::string>& args,
               std::ostream& out, std::ostream& err);

// One page scanned as a host scans it: a traffic session through the service over a database
// set (the bundled sample set A by default) with an optional content type and leaf certificate;
// prints the verdict, the verdict details and both forms of the statistics JSON.
int RunScan(const CommonOptions& options, const std::vector<std::string>& args, std::ostream& out,
            std::ostream& err);

// Every bundled sample page of pages.json checked through one service instance over sample set
// A (or the database set of DIR with --databases DIR), one page after the other: one line a
// page (sample, URL, verdict, the verdict pages.json expects of set A, triggered rules,
// milliseconds), then "N pages, M as expected". Exit 0 only when every verdict is the expected
// one.
int RunSamples(const CommonOptions& options, const std::vector<std::string>& args,
               std::ostream& out, std::ostream& err);

}  // namespace mardel_host

#endif  // TOOLS_MARDEL_HOST_COMMANDS_H_
