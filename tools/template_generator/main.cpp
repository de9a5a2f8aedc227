// template_generator diffs|tags --corpus=DIR ...: learns HTML node templates from a directory of
// saved pages (see --help).
#include <iostream>
#include <string>
#include <vector>

#include "tools/template_generator/program.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return template_generator::RunProgram(args, std::cout, std::cerr);
}
