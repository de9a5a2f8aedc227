// Test support: runs the built mardel_host program (MARDEL_HOST_PATH) with a command line and
// collects its standard output and exit code. Standard error (the module's traces) is dropped.
#ifndef TOOLS_MARDEL_HOST_TESTS_HOST_PROCESS_H_
#define TOOLS_MARDEL_HOST_TESTS_HOST_PROCESS_H_

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace mardel_host {
namespace testing {

struct HostRun {
  int exit_code;
  std::string out;
};

// `args` is appended to the program path as shell words.
inline HostRun RunHost(const std::string& args) {
  const std::string command = std::string("'") + MARDEL_HOST_PATH + "' " + args + " 2>/dev/null";
  HostRun run{-1, ""};
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) run.out.append(buffer, n);
  const int status = pclose(pipe);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The --module option naming the built module.
inline std::string ModuleOption() { return std::string("--module '") + MARDEL_MODULE_PATH + "'"; }

}  // namespace testing
}  // namespace mardel_host

#endif  // TOOLS_MARDEL_HOST_TESTS_HOST_PROCESS_H_
