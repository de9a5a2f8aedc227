// Any bytes as a page text. The normalised text is never longer, normalising it again changes
// nothing, every form (copy, in place, into another string, into the same string) gives the same
// text, and it is the lines of a simple reference: cut at line feeds, trimmed, empty ones dropped,
// joined with single line feeds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "utils/lines.h"

namespace {

using fuzz::Require;

bool IsTrim(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v'; }

std::string Reference(std::string_view text) {
  std::string out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t feed = text.find('\n', start);
    if (feed == std::string_view::npos) feed = text.size();
    std::string_view line = text.substr(start, feed - start);
    while (!line.empty() && IsTrim(line.front())) line.remove_prefix(1);
    while (!line.empty() && IsTrim(line.back())) line.remove_suffix(1);
    if (!line.empty()) {
      if (!out.empty()) out.push_back('\n');
      out.append(line);
    }
    start = feed + 1;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The input's own bytes, exactly: a read past them is caught.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string normalized = utils::NormalizeLinesCopy(text);
  Require(normalized.size() <= text.size());
  Require(normalized == Reference(text));
  Require(utils::NormalizeLinesCopy(normalized) == normalized);

  const std::string source(text);
  std::string other = "left over";
  utils::NormalizeLines(source, other);
  Require(other == normalized);
  std::string same(text);
  utils::NormalizeLines(same, same);
  Require(same == normalized);
  std::string inPlace(text);
  utils::NormalizeLinesInPlace(inPlace);
  Require(inPlace == normalized);
  return 0;
}
