#include "tools/template_generator/source_walk.h"

#include <algorithm>

namespace web_analysis {
namespace classification {

namespace {

bool HasText(const GumboNode& node) {
  return node.type == GUMBO_NODE_TEXT || node.type == GUMBO_NODE_CDATA ||
         node.type == GUMBO_NODE_COMMENT || node.type == GUMBO_NODE_WHITESPACE;
}

// Index of the first byte at which the two differ, or npos when one ends first.
size_t FirstDifference(std::string_view decoded, std::string_view source) {
  const size_t length = std::min(decoded.size(), source.size());
  for (size_t k = 0; k < length; ++k) {
    if (decoded[k] != source[k]) return k;
  }
  return std::string_view::npos;
}

}  // namespace

uint64_t TextSourceEnd(const GumboQuery::CNode& node) {
  const GumboNode* raw = node.RawNode();
  if (raw == nullptr || !HasText(*raw) || raw->v.text.text == nullptr ||
      raw->v.text.original_text.data == nullptr) {
    return node.ContentEnd();
  }
  const GumboText& text = raw->v.text;
  std::string_view source(text.original_text.data, text.original_text.length);
  // The walk starts where the text does: past "<![CDATA[" for a CDATA section, so that its
  // span never ends before it starts.
  const uint64_t start = node.ContentStart();
  source.remove_prefix(std::min<uint64_t>(start - text.start_pos.offset, source.size()));
  const size_t k = FirstDifference(text.text, source);
  // A decoded text longer than its source (an invalid byte decodes to three) ends no later
  // than the source does.
  if (k == std::string_view::npos) {
    return std::min<uint64_t>(node.ContentEnd(), start + source.size());
  }
  return start + k + 1;
}

uint64_t AttributeValueSourceEnd(std::string_view pageText, const AttributeInfo& attribute) {
  if (attribute.valueStart >= pageText.size()) return attribute.valueEnd;
  const uint64_t start = attribute.valueStart + 1;
  const size_t k = FirstDifference(attribute.value, pageText.substr(start));
  if (k == std::string_view::npos) return attribute.valueEnd;
  return start + k + 1;
}

}  // namespace classification
}  // namespace web_analysis
