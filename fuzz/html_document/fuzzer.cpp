// Parses any bytes as a page and runs every kind of search and accessor over the tree. gumbo's
// own assertions stay live: a page that reaches one must end in the document's refusal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

#include "gumbo_query/document.h"
#include "gumbo_query/nesting_scan.h"
#include "gumbo_query/parser.h"
#include "gumbo_query/selector.h"

namespace {

using GumboQuery::CBinarySelector;
using GumboQuery::CDocument;
using GumboQuery::CNode;
using GumboQuery::CSelection;
using GumboQuery::CSelector;
using GumboQuery::CTextSelector;
using GumboQuery::CUnarySelector;
using GumboQuery::SelectorPtr;

void ReadNode(const CNode& node, std::string_view source) {
  node.Type();
  node.Tag();
  node.Parent();
  node.NextSibling();
  node.PrevSibling();
  for (uint64_t i = 0; i < node.AttributeCount(); ++i) {
    node.AttributeName(i);
    node.AttributeValue(i);
    node.AttributeNameStart(i);
    node.AttributeNameEnd(i);
    if (node.AttributeHasValue(i)) {
      node.AttributeValueStart(i);
      node.AttributeValueEnd(i);
    }
  }
  node.OwnText();
  node.TextRanges();
  if (node.StartPos() <= source.size()) CNode::SourceText(source, node);
  node.IsFromSource();
  node.IsInsertedByParser();
}

// The document, html and body nodes and a text leaf are not in the pre-scan's estimate.
constexpr uint64_t kEstimateSlack = 8;

// Deepest nesting of the tree (`all` is in document order, so parents come first); the
// pre-scan must keep it near its cap.
uint64_t TreeDepth(const CSelection& all) {
  std::unordered_map<const void*, uint64_t> depths;
  uint64_t deepest = 0;
  for (uint64_t i = 0; i < all.NodeCount(); ++i) {
    CNode node = all.NodeAt(i);
    auto parent = depths.find(node.Parent().RawNode());
    uint64_t depth = (parent == depths.end() ? 0 : parent->second) + 1;
    depths[node.RawNode()] = depth;
    if (depth > deepest) deepest = depth;
  }
  return deepest;
}

// One-pass searches must give what Match gives node by node (which costs nodes x depth, so
// only on small pages).
constexpr size_t kOracleMaxSize = 4096;

void CheckAgainstEachNode(const CDocument& document, const CSelection& all) {
  for (const char* text : {"div a", "div > a", "b + a", "div ~ a", ":has(a)", "b:haschild(i)",
                           ":contains(a)", "div :contains(b)", ":not(div) a", "p div div",
                           "a:has(b) ~ i", "div, td a", "* > *", ":not(:has(b)) + *"}) {
    SelectorPtr selector(GumboQuery::CParser::Create(text));
    CSelection found = document.Find(*selector);
    uint64_t next = 0;
    for (uint64_t i = 0; i < all.NodeCount(); ++i) {
      if (!selector->Match(all.NodeAt(i).RawNode())) continue;
      if (next >= found.NodeCount() || found.NodeAt(next).RawNode() != all.NodeAt(i).RawNode()) {
        std::abort();
      }
      ++next;
    }
    if (next != found.NodeCount()) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CDocument document;
  try {
    document.Parse(reinterpret_cast<const char*>(data), size);
  } catch (const std::runtime_error&) {
    return 0;
  }
  SelectorPtr any(new CSelector());
  CSelection all = document.Find(*any);
  uint64_t depth = TreeDepth(all);
  if (depth > 2 * CDocument::kMaxNestingDepth + 64) std::abort();
  // A page whose real nesting outruns the estimate could bring back gumbo's quadratic parse.
  if (GumboQuery::EstimateNesting(document.Source()).max_depth + kEstimateSlack < depth) {
    std::abort();
  }
  for (uint64_t i = 0; i < all.NodeCount(); ++i) ReadNode(all.NodeAt(i), document.Source());

  SelectorPtr div(new CSelector(GUMBO_TAG_DIV));
  SelectorPtr a(new CSelector(GUMBO_TAG_A));
  SelectorPtr nth(new CSelector(2, 1, true, true));
  SelectorPtr sibling(new CBinarySelector(div.get(), a.get(), true));
  SelectorPtr descendant(new CBinarySelector(CBinarySelector::kDescendant, div.get(), nth.get()));
  SelectorPtr has(new CUnarySelector(CUnarySelector::kHasDescendant, a.get()));
  SelectorPtr text(new CTextSelector("a", CTextSelector::kOwnContains));
  for (const SelectorPtr* selector : {&sibling, &descendant, &has, &text}) {
    document.Find(**selector);
  }
  all.Find(*div);
  if (size <= kOracleMaxSize) CheckAgainstEachNode(document, all);
  document.FindComments();
  document.FindByTag([](std::string_view tag) { return tag.size() % 2 == 0; });
  document.Root().Text();
  return 0;
}
