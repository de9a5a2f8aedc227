// Two small pages (the input split at its first NUL byte) through the template generator's
// comparison: the difference of their relative node keys keeps its invariants, and comparing
// the nodes the keys line up (whole lists when the keys agree, else the common runs) never
// throws; only the parser's refusals may escape. Spans never end before they start. When the
// keys agree and every varying text's source is plain (no '<' in a text, a CDATA node that is
// one section), the diffs run's template text of the first page over the varying spans parses
// to the first page's nodes with the placeholder where they vary.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz/check.h"
#include "tools/template_generator/html.h"
#include "tools/template_generator/node_comparison.h"
#include "tools/template_generator/node_equality.h"
#include "tools/template_generator/pair_diff.h"
#include "tools/template_generator/template_text.h"
#include "web_analysis/classification/node_keys.h"

namespace {

using fuzz::Require;
using namespace web_analysis::classification;

constexpr size_t kMaxInput = 8192;

bool IsParseFailure(const std::runtime_error& e) {
  const std::string what = e.what();
  return what == "HTML parsing failed (max errors reached)" || what == "HTML parsing failed (OOM)";
}

void CheckChanges(const strings::Keys& first, const strings::Keys& second,
                  const std::vector<strings::Change>& changes) {
  uint64_t firstIndex = 0;
  uint64_t secondIndex = 0;
  for (size_t i = 0; i < changes.size(); ++i) {
    const strings::Change& change = changes[i];
    Require(change.length >= 1);
    Require(i == 0 || change.type != changes[i - 1].type);
    if (change.type == strings::Common) {
      Require(change.position == firstIndex);
      Require(firstIndex + change.length <= first.size());
      Require(secondIndex + change.length <= second.size());
      for (uint64_t k = 0; k < change.length; ++k) {
        Require(first[firstIndex + k] == second[secondIndex + k]);
      }
    }
    if (change.type != strings::Added) firstIndex += change.length;
    if (change.type != strings::Deleted) secondIndex += change.length;
  }
  Require(firstIndex == first.size() && secondIndex == second.size());
}

void CheckSpans(const NodeComparison& result) {
  for (const Position& p : result.attributePositions) Require(p.quoted && p.start <= p.end);
  for (const Position& p : result.textPositions) Require(!p.quoted && p.start <= p.end);
}

std::unique_ptr<Html> Parse(std::string text) {
  try {
    return std::make_unique<Html>(0, std::move(text));
  } catch (const std::runtime_error& e) {
    Require(IsParseFailure(e));
    return nullptr;
  }
}

// Whether the text or CDATA node at `start` leaves its span's end open: a text whose source
// holds a '<' (markup the parser set aside there stays, and so may the rest of the text), a
// CDATA node that text before the section joined (its start lies inside "<![CDATA[").
bool SpanEndOpen(const Html& page, uint64_t start) {
  using GumboQuery::CNode;
  for (const CNode& node : page.nodes) {
    if (node.ContentStart() != start) continue;
    if (node.Type() == CNode::NODE_TEXT) {
      return page.text.substr(start, node.EndPos() - start).find('<') != std::string::npos;
    }
    if (node.Type() == CNode::NODE_CDATA) {
      return page.text.compare(node.StartPos(), 9, "<![CDATA[") != 0;
    }
  }
  return false;
}

void CheckTemplateText(const Html& reference, const NodeComparison& comparison) {
  std::vector<Position> spans = comparison.attributePositions;
  spans.insert(spans.end(), comparison.textPositions.begin(), comparison.textPositions.end());
  const std::unique_ptr<Html> rewritten = Parse(ReplacedWholeSpans(reference, spans));
  for (const Position& span : comparison.textPositions) {
    if (SpanEndOpen(reference, span.start)) return;
  }
  if (rewritten != nullptr) Require(NodeListsEqual(reference.nodes, rewritten->nodes));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::unique_ptr<Html> first = Parse(input.substr(0, split));
  const std::unique_ptr<Html> second =
      Parse(split == std::string::npos ? std::string() : input.substr(split + 1));
  if (first == nullptr || second == nullptr) return 0;

  const strings::Keys firstKeys = RelativeNodeKeys(first->nodes);
  const strings::Keys secondKeys = RelativeNodeKeys(second->nodes);
  const std::vector<strings::Change> changes = strings::Diff(firstKeys, secondKeys);
  CheckChanges(firstKeys, secondKeys, changes);
  PairDiff pair{0, 1, changes, {}, false};
  Require(strings::IsWithin(pair.GetCounters(), pair.GetCounters()));

  Settings settings;
  settings.maxAttributeValueLength = 16;
  settings.maxTextLength = 32;
  NodeComparison common;
  CompareCommonRuns(settings, first->nodes, second->nodes, changes, common);
  CheckSpans(common);
  if (firstKeys == secondKeys) {
    NodeComparison whole;
    CompareNodeLists(settings, first->nodes, second->nodes, whole);
    CheckSpans(whole);
    Require(whole.textPositions.size() == common.textPositions.size());
    Require(whole.attributePositions.size() == common.attributePositions.size());
    CheckTemplateText(*first, whole);
  }
  return 0;
}
