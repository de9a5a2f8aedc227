// Parses any bytes as a page and runs every kind of search and accessor over the tree. gumbo's
// own assertions stay live: a page that reaches one is parsed again without what stopped it.
// Only the document's time and memory budget may fail a page; its tree never nests past the
// depth cap, whatever the nesting pre-scan missed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gumbo_query/document.h"
#include "gumbo_query/parser.h"
#include "gumbo_query/selector.h"
#include "gumbo_query/tests/test_support.h"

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
  const char* page = reinterpret_cast<const char*>(data);
  CDocument document;
  try {
    document.Parse(page, size);
  } catch (const std::runtime_error& error) {
    // The time or memory budget.
    const std::string_view what = error.what();
    if (what != "HTML parsing failed (OOM)" && what != "HTML parsing failed (max errors reached)") {
      std::abort();
    }
    return 0;
  }
  if (GumboQuery::testing_support::TreeDepth(document.Root().RawNode()) >
      CDocument::kMaxNestingDepth)
    std::abort();
  SelectorPtr any(new CSelector());
  CSelection all = document.Find(*any);
  if (document.Source().size() != size) std::abort();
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
