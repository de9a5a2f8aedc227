// A fuzzed selector text over a fuzzed page: the text up to the first line feed is the selector,
// every later byte picks one piece of markup from a small table, so that short inputs build deep
// or wide trees of the elements and attributes selectors look at. Each input is bounded (256
// selector bytes, 4096 pieces), so a slow unit is a search whose cost outgrows the page. The
// document's search by text and the parsed selector's MatchAll give the same nodes, each once, in
// document order; only the parser's std::runtime_error may come out of either.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "fuzz/check.h"
#include "gumbo_query/document.h"
#include "gumbo_query/parser.h"
#include "gumbo_query/selector.h"

namespace {

using fuzz::Require;

using GumboQuery::CDocument;
using GumboQuery::CSelector;
using GumboQuery::SelectorPtr;

constexpr size_t kMaxSelector = 256;
constexpr size_t kMaxPieces = 4096;

// Nesting, siblings, text and every kind of attribute a selector can test.
constexpr std::string_view kPieces[] = {
    "<div>",
    "</div>",
    "<p>",
    "</p>",
    "<a href=http://e.example/a.html?q=1>",
    "</a>",
    "<span class='a b'>",
    "</span>",
    "<ul>",
    "<li>",
    "</ul>",
    "<b>",
    "</b>",
    "<i id=main>",
    "</i>",
    "x",
    "zz ",
    "<input type=password name=p disabled>",
    "<br>",
    "<!--c-->",
    "<section lang=en-US title='t t'>",
    "</section>",
    "<h1>",
    "</h1>",
    "<form action=/login>",
    "</form>",
    "<table><tr><td>",
    "</table>",
    "<em data-x=''>",
    "</em>",
    "<div class=a>",
    "\n",
};

std::string Page(std::string_view pieces) {
  std::string page;
  for (unsigned char c : pieces) page += kPieces[c % std::size(kPieces)];
  return page;
}

// Positions of the nodes a search may give, in document order: elements and what they hold.
std::unordered_map<const GumboNode*, size_t> DocumentOrder(GumboNode* root) {
  std::unordered_map<const GumboNode*, size_t> order;
  std::vector<GumboNode*> stack{root};
  while (!stack.empty()) {
    GumboNode* node = stack.back();
    stack.pop_back();
    order.emplace(node, order.size());
    if (node->type != GUMBO_NODE_ELEMENT) continue;
    const GumboVector& children = node->v.element.children;
    for (unsigned int i = children.length; i-- > 0;) {
      stack.push_back(static_cast<GumboNode*>(children.data[i]));
    }
  }
  return order;
}

void CheckOrder(const std::vector<GumboNode*>& nodes,
                const std::unordered_map<const GumboNode*, size_t>& order) {
  size_t next = 0;
  for (const GumboNode* node : nodes) {
    auto it = order.find(node);
    Require(it != order.end() && it->second >= next);
    next = it->second + 1;
  }
}

// The parser's error, or null.
SelectorPtr Parsed(const std::string& text, std::string& error) {
  try {
    return SelectorPtr(GumboQuery::CParser::Create(text));
  } catch (const std::runtime_error& e) {
    error = e.what();
    return nullptr;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t feed = input.find('\n');
  if (feed == std::string_view::npos || feed > kMaxSelector) return 0;
  const std::string text(input.substr(0, feed));
  const std::string_view pieces = input.substr(feed + 1);
  if (pieces.size() > kMaxPieces) return 0;

  CDocument document;
  try {
    document.Parse(Page(pieces));
  } catch (const std::runtime_error&) {
    return 0;  // refused as too deep or too costly to build
  }

  std::string parseError;
  const SelectorPtr selector = Parsed(text, parseError);
  std::vector<GumboNode*> found;
  try {
    found = document.Find(text).Nodes();
    Require(selector != nullptr);
  } catch (const std::runtime_error& e) {
    Require(selector == nullptr && parseError == e.what());
    return 0;
  }

  GumboNode* root = document.Root().RawNode();
  const std::vector<GumboNode*> matched = CSelector::MatchAll(*selector, root);
  Require(found == matched);
  CheckOrder(matched, DocumentOrder(root));
  Require(document.Root().Find(*selector).Nodes() == matched);
  return 0;
}
