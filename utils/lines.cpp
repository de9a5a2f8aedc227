#include "utils/lines.h"

#include <cstring>

namespace utils {
namespace {

inline bool IsLineTrim(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v'; }

// Writes the normalised text of source[0, length) to `out` and returns its length. `out` may
// be `source`: each line is written no further right than it was read.
size_t NormalizeInto(const char* source, size_t length, char* out) {
  size_t read = 0;
  size_t written = 0;
  while (read < length) {
    if (source[read] == '\n') {
      ++read;
      continue;
    }
    size_t begin = read;
    while (begin < length && IsLineTrim(source[begin])) ++begin;
    const void* feed = std::memchr(source + begin, '\n', length - begin);
    size_t end =
        feed != nullptr ? static_cast<size_t>(static_cast<const char*>(feed) - source) : length;
    read = end;
    while (end > begin && IsLineTrim(source[end - 1])) --end;
    if (end == begin) continue;
    // A line after the first one follows at least one line feed of the source, so the
    // separator never overtakes the text still to be read.
    if (written != 0) out[written++] = '\n';
    std::memmove(out + written, source + begin, end - begin);
    written += end - begin;
  }
  return written;
}

}  // namespace

void NormalizeLines(const std::string& source, std::string& destination) {
  if (&source == &destination) {
    NormalizeLinesInPlace(destination);
    return;
  }
  destination.resize(source.size());
  destination.resize(NormalizeInto(source.data(), source.size(), destination.data()));
}

std::string NormalizeLinesCopy(std::string_view text) {
  std::string normalized(text.size(), '\0');
  normalized.resize(NormalizeInto(text.data(), text.size(), normalized.data()));
  return normalized;
}

void NormalizeLinesInPlace(std::string& text) {
  text.resize(NormalizeInto(text.data(), text.size(), text.data()));
}

}  // namespace utils
