// Test support: runs the built mardel_host program (MARDEL_HOST_PATH) with a command line and
// collects its standard output, its standard error (the module's traces, usage errors) and its
// exit code.
#ifndef TOOLS_MARDEL_HOST_TESTS_HOST_PROCESS_H_
#define TOOLS_MARDEL_HOST_TESTS_HOST_PROCESS_H_

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace mardel_host {
namespace testing {

struct HostRun {
  int exit_code;
  std::string out;
  std::string err;
};

// `args` is appended to the program path as shell words.
inline HostRun RunHost(const std::string& args) {
  HostRun run{-1, "", ""};
  char errPath[] = "/tmp/mardel_host_stderr_XXXXXX";
  const int errFile = mkstemp(errPath);
  if (errFile < 0) return run;
  close(errFile);
  const std::string command =
      std::string("'") + MARDEL_HOST_PATH + "' " + args + " 2>'" + errPath + "'";
  if (FILE* pipe = popen(command.c_str(), "r"); pipe != nullptr) {
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) run.out.append(buffer, n);
    const int status = pclose(pipe);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::ifstream err(errPath, std::ios::binary);
  run.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
  unlink(errPath);
  return run;
}

// The --module option naming the built module.
inline std::string ModuleOption() { return std::string("--module '") + MARDEL_MODULE_PATH + "'"; }

}  // namespace testing
}  // namespace mardel_host

#endif  // TOOLS_MARDEL_HOST_TESTS_HOST_PROCESS_H_
