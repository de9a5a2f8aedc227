// Parses any text as a tag filter (database text). Only a pattern compile error or a selector
// parse error may escape, both as std::runtime_error; a parsed filter's terms must be usable.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "engine/logical_ast/tag_filter.h"

namespace {

void UseTerm(const TagFilter::Item& term) {
  if (term.IsNil()) return;
  MatchItem("<input type=\"password\">", term);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TagFilter filter;
  try {
    filter = ParseTagFilter(text);
  } catch (const std::runtime_error&) {
    return 0;
  }
  UseTerm(filter.tag);
  for (const TagFilter::Attribute& term : filter.attributes) {
    UseTerm(term.name);
    UseTerm(term.value);
  }
  return 0;
}
