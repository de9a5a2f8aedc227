#include "tools/template_generator/template_text.h"

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "engine/placeholder_guid.h"
#include "gumbo_query/document.h"
#include "tools/template_generator/node_equality.h"
#include "tools/template_generator/positions_text.h"
#include "tools/template_generator/source_walk.h"
#include "web_analysis/classification/attribute_map.h"
#include "web_analysis/classification/node_keys.h"
#include "web_analysis/classification/node_list.h"

namespace web_analysis {
namespace classification {

using GumboQuery::CNode;

namespace {

constexpr int kMaxAttempts = 100;

struct ParsedText {
  explicit ParsedText(const std::string& text) : document(ParseHtmlNodes(text, true, nodes)) {}

  std::vector<CNode> nodes;
  std::shared_ptr<GumboQuery::CDocument> document;
};

// A value that begins with the placeholder and goes on: a span stopped short of its end.
bool StartsWithPlaceholder(const std::string& value) {
  const std::string_view placeholder = PlaceholderGuid();
  return value.size() > placeholder.size() &&
         value.compare(0, placeholder.size(), placeholder) == 0;
}

// The spans of the rewritten text still to replace: the rest of every attribute value and text
// that begins with the placeholder.
std::vector<Position> RemainingSpans(const std::string& text, const std::vector<CNode>& nodes) {
  std::vector<Position> spans;
  for (const CNode& node : nodes) {
    if (node.Type() == CNode::NODE_ELEMENT) {
      for (const auto& [name, attribute] : CollectAllAttributes(node)) {
        if (!StartsWithPlaceholder(attribute.value)) continue;
        spans.push_back({attribute.valueStart, AttributeValueSourceEnd(text, attribute), true});
      }
    } else if (node.Type() == CNode::NODE_TEXT || node.Type() == CNode::NODE_CDATA) {
      if (StartsWithPlaceholder(node.Text())) {
        spans.push_back({node.ContentStart(), TextSourceEnd(node), false});
      }
    }
  }
  return spans;
}

// The spans sorted, each once: the attribute of an element that the parser copied (a
// formatting element reopened after a misnested end tag) varies at the same source span as
// the original's, and replacing a span twice would cut into its placeholder.
std::vector<Position> UniqueSpans(std::vector<Position> spans) {
  std::sort(spans.begin(), spans.end());
  spans.erase(std::unique(spans.begin(), spans.end()), spans.end());
  return spans;
}

// Where the source of each text and CDATA node's text ends, by its ContentStart: a CDATA
// section's before its "]]>", a text's only when that source holds no '<'. The source of a text
// can take in markup that the parser set aside (a second body tag, whose attributes go to the
// body), and that has to stay.
std::map<uint64_t, uint64_t> WholeTextEnds(const Html& page) {
  constexpr std::string_view kCdataEnd = "]]>";
  std::map<uint64_t, uint64_t> ends;
  const std::string_view text = page.text;
  for (const CNode& node : page.nodes) {
    const uint64_t start = node.ContentStart();
    uint64_t end = node.EndPos();
    if (start > end || end > text.size()) continue;
    std::string_view source = text.substr(start, end - start);
    if (node.Type() == CNode::NODE_CDATA) {
      if (source.size() >= kCdataEnd.size() &&
          source.substr(source.size() - kCdataEnd.size()) == kCdataEnd) {
        end -= kCdataEnd.size();
      }
      ends.emplace(start, end);
    } else if (node.Type() == CNode::NODE_TEXT && source.find('<') == std::string_view::npos) {
      ends.emplace(start, end);
    }
  }
  return ends;
}

}  // namespace

std::string BuildTemplateText(std::string& text, const std::vector<Position>& positions) {
  const ParsedText reference(text);
  const std::string referenceKeys = JoinNodeKeys(reference.nodes);
  const std::string placeholder(PlaceholderGuid());
  std::vector<Position> spans = UniqueSpans(positions);
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    ReplacePositions(text, spans, placeholder);
    const ParsedText rewritten(text);
    if (NodeListsEqual(reference.nodes, rewritten.nodes)) return text;
    if (JoinNodeKeys(rewritten.nodes) != referenceKeys) {
      throw std::runtime_error("Different tags after positions replace. " +
                               PositionsToText(positions));
    }
    spans = RemainingSpans(text, rewritten.nodes);
    if (rewritten.nodes.empty() || spans.empty()) {
      throw std::runtime_error("Different attributes after replace positions. " +
                               PositionsToText(positions));
    }
  }
  throw std::runtime_error("Cannot build template: too many special symbols");
}

std::string ReplacedWholeSpans(const Html& reference, std::vector<Position> positions) {
  const std::map<uint64_t, uint64_t> sourceEnds = WholeTextEnds(reference);
  for (Position& span : positions) {
    if (span.quoted) continue;
    const auto end = sourceEnds.find(span.start);
    if (end != sourceEnds.end()) span.end = end->second;
  }
  positions = UniqueSpans(std::move(positions));
  return ReplacedPositions(reference.text, positions, std::string(PlaceholderGuid()));
}

}  // namespace classification
}  // namespace web_analysis
