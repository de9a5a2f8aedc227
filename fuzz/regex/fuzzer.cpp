// Hostile pattern and subject: the first line is a rule pattern, the rest the subject. Compiling
// and every search either succeed or throw the wrapper's error; group views stay in the subject.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "utils/regex/regex.h"

namespace rx = utils::regex::pcre2;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t newline = input.find('\n');
  const std::string_view pattern = input.substr(0, newline);
  const std::string_view subject =
      input.substr(newline == std::string_view::npos ? input.size() : newline + 1);
  (void)rx::Escape(subject);
  try {
    const rx::Regex regex = rx::CompileRulePattern(pattern, !pattern.empty() && pattern[0] != '#');
    static rx::RegexContext session;
    bool utfCheck = true;
    regex.Search(subject, &session, utfCheck);
    (void)regex.Captures(subject, &session, utfCheck);
    std::vector<std::string_view> groups;
    regex.SearchAll(subject, &session, groups);
    for (std::string_view group : groups) {
      if (group.data() < subject.data() ||
          group.data() + group.size() > subject.data() + subject.size()) {
        __builtin_trap();
      }
    }
  } catch (const rx::Exception&) {
  }
  return 0;
}
