// A rule pattern and a text: whenever the compiled pattern matches the text, the prefilter
// keeps the pattern as a candidate for it (a pattern it skips can never match). The input is
// the pattern, a NUL byte and the text; a pattern that does not compile is skipped.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "engine/data_providers/regex_prefilter.h"
#include "utils/regex/regex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t cut = input.find('\0');
  if (cut == std::string_view::npos) return 0;
  const std::string_view pattern = input.substr(0, cut);
  const std::string_view text = input.substr(cut + 1);
  bool matched = false;
  try {
    matched = utils::regex::pcre2::CompileRulePattern(pattern, false).Search(text);
  } catch (const std::runtime_error&) {
    return 0;  // does not compile, or the match ran into a limit
  }
  const phishing::data_providers::RegexPrefilter prefilter({pattern});
  const std::vector<uint32_t> candidates = prefilter.Candidates(text);
  if (matched && candidates != std::vector<uint32_t>{0}) abort();
  return 0;
}
