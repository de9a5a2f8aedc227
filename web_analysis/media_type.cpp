#include "web_analysis/media_type.h"

#include "utils/strings.h"

namespace web_analysis {

namespace {

bool IsHttpBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsHttpBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsHttpBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The quoted string that opens `rest` (backslash escapes one character), moving `rest` past
// its closing quote; an unclosed string runs to the end.
std::string TakeQuoted(std::string_view& rest) {
  std::string value;
  size_t at = 1;
  for (; at < rest.size() && rest[at] != '"'; ++at) {
    if (rest[at] == '\\' && at + 1 < rest.size()) ++at;
    value += rest[at];
  }
  rest.remove_prefix(at < rest.size() ? at + 1 : at);
  return value;
}

}  // namespace

MediaType ParseMediaType(std::string_view value) {
  MediaType type;
  std::string_view rest = Trimmed(value);
  const size_t semicolon = rest.find(';');
  type.essence = ::utils::ToLower(Trimmed(rest.substr(0, semicolon)));
  rest.remove_prefix(semicolon == std::string_view::npos ? rest.size() : semicolon);
  bool haveCharset = false;
  while (!rest.empty()) {
    rest.remove_prefix(1);  // the ';' before the parameter
    while (!rest.empty() && IsHttpBlank(rest.front())) rest.remove_prefix(1);
    const size_t nameEnd = rest.find_first_of(";=");
    const std::string name = ::utils::ToLower(rest.substr(0, nameEnd));
    rest.remove_prefix(nameEnd == std::string_view::npos ? rest.size() : nameEnd);
    if (rest.empty() || rest.front() == ';') continue;
    rest.remove_prefix(1);  // the '='
    // A quoted value ends at its quote (what follows up to the ';' is dropped); a bare one at
    // the ';', and an empty bare value is no value.
    const bool quoted = !rest.empty() && rest.front() == '"';
    std::string parameter = quoted ? TakeQuoted(rest) : std::string();
    const size_t end = rest.find(';');
    if (!quoted) parameter = std::string(Trimmed(rest.substr(0, end)));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    if (name == "charset" && !haveCharset && (quoted || !parameter.empty())) {
      type.charset = ::utils::ToLower(Trimmed(parameter));
      haveCharset = true;
    }
  }
  return type;
}

}  // namespace web_analysis
