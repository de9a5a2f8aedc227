#include "web_analysis/classification/node_keys.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "gumbo_query/document.h"
#include "web_analysis/classification/node_list.h"
#include "web_analysis/classification/tests/test_support.h"

namespace web_analysis {
namespace classification {
namespace {

using GumboQuery::CDocument;
using GumboQuery::CNode;
using testing_support::ErrorOf;
using testing_support::Repeat;

std::string KeysOf(const std::string& html, bool includeInserted) {
  std::vector<CNode> list;
  auto document = ParseHtmlNodes(html, includeInserted, list);
  std::string joined = JoinNodeKeys(list);
  // The document twin walks the same list.
  EXPECT_EQ(GetNodeKeysText(*document, includeInserted), joined) << html;
  return joined;
}

struct KeysCase {
  std::string html;
  bool includeInserted;
  std::string keys;
};

// Which nodes are listed, and at which level.
TEST(NodeKeysTest, ListsElementsTextsAndCdataAtTheirDepth) {
  const std::vector<KeysCase> cases = {
      {"<title>x</title>", true,
       "0:NODE_ELEMENT:html|1:NODE_ELEMENT:head|2:NODE_ELEMENT:title|3:NODE_TEXT:|"
       "1:NODE_ELEMENT:body"},
      {"<p>a<!--c-->b</p>", false, "2:NODE_ELEMENT:p|3:NODE_TEXT:|3:NODE_TEXT:"},
      {"<div>\n  <i>x</i>\n</div>", false, "2:NODE_ELEMENT:div|3:NODE_ELEMENT:i|4:NODE_TEXT:"},
      {"<div> . <i>x</i></div>", false,
       "2:NODE_ELEMENT:div|3:NODE_TEXT:|3:NODE_ELEMENT:i|4:NODE_TEXT:"},
      {"<template><b>x</b></template>", true,
       "0:NODE_ELEMENT:html|1:NODE_ELEMENT:head|1:NODE_ELEMENT:body"},
      {"<x-y>t</x-y>", false, "2:NODE_ELEMENT:|3:NODE_TEXT:"},
      {"<svg><![CDATA[d]]></svg>", false, "2:NODE_ELEMENT:svg|3:NODE_CDATA:"},
      {"", true, "0:NODE_ELEMENT:html|1:NODE_ELEMENT:head|1:NODE_ELEMENT:body"},
      {"", false, ""},
      // Comments outside the root element are children of the document node.
      {"<!--a--><html><body><!--b-->t</body></html><!--c-->", false,
       "0:NODE_ELEMENT:html|1:NODE_ELEMENT:body|2:NODE_TEXT:"},
  };
  for (const KeysCase& c : cases) EXPECT_EQ(KeysOf(c.html, c.includeInserted), c.keys) << c.html;
}

// Leaving parser-inserted nodes out keeps the levels of the written ones.
TEST(NodeKeysTest, InsertedNodesLeftOutStillCountInLevels) {
  const std::vector<KeysCase> cases = {
      {"<title>x</title>", false, "2:NODE_ELEMENT:title|3:NODE_TEXT:"},
      {"<html><head></head><body><p>a</p></body></html>", false,
       "0:NODE_ELEMENT:html|1:NODE_ELEMENT:head|1:NODE_ELEMENT:body|2:NODE_ELEMENT:p|"
       "3:NODE_TEXT:"},
      {"<body><table><tr><td>x</td></tr></table>", false,
       "1:NODE_ELEMENT:body|2:NODE_ELEMENT:table|4:NODE_ELEMENT:tr|5:NODE_ELEMENT:td|"
       "6:NODE_TEXT:"},
      {"<body><table><tr><td>x</td></tr></table>", true,
       "0:NODE_ELEMENT:html|1:NODE_ELEMENT:head|1:NODE_ELEMENT:body|2:NODE_ELEMENT:table|"
       "3:NODE_ELEMENT:tbody|4:NODE_ELEMENT:tr|5:NODE_ELEMENT:td|6:NODE_TEXT:"},
  };
  for (const KeysCase& c : cases) EXPECT_EQ(KeysOf(c.html, c.includeInserted), c.keys) << c.html;
}

TEST(NodeKeysTest, TextIsParsedUpToItsFirstNul) {
  const std::string html("<p>a</p>\0<p>b</p>", 17);
  ASSERT_EQ(html.size(), 17u);
  EXPECT_EQ(KeysOf(html, false), "2:NODE_ELEMENT:p|3:NODE_TEXT:");

  std::vector<CNode> list;
  auto document = ParseHtmlNodes(html.c_str(), false, list);
  EXPECT_EQ(JoinNodeKeys(list), "2:NODE_ELEMENT:p|3:NODE_TEXT:");
  EXPECT_EQ(document->Source(), "<p>a</p>");
}

TEST(NodeKeysTest, StartNodeKeepsItsCallerValueAndListsAppend) {
  CDocument document;
  document.Parse("<p>a</p>");
  CNode root = document.Root();
  std::vector<CNode> list;
  EXPECT_EQ(JoinNodeKeys(list), "");

  // A leaf alone: its key and no separator.
  CNode text = root.ChildAt(1).ChildAt(0).ChildAt(0);
  ASSERT_EQ(text.Type(), CNode::NODE_TEXT);
  EXPECT_EQ(GetNodeKeysText(text, true), "0:NODE_TEXT:");

  // The level prints signed; a start node's value stays as it came.
  root.SetUserValue(static_cast<uint32_t>(-1));
  CollectNodes(root, false, list);
  CollectNodes(text, true, list);
  EXPECT_EQ(JoinNodeKeys(list), "2:NODE_ELEMENT:p|3:NODE_TEXT:|0:NODE_TEXT:");
  EXPECT_EQ(GetNodeKeysText(root, true),
            "-1:NODE_ELEMENT:html|1:NODE_ELEMENT:head|1:NODE_ELEMENT:body|2:NODE_ELEMENT:p|"
            "3:NODE_TEXT:");
}

TEST(RelativeNodeKeysTest, MarkEveryChangeOfLevel) {
  std::vector<CNode> list;
  auto document = ParseHtmlNodes("<title>x</title>", true, list);
  EXPECT_EQ(
      RelativeNodeKeys(list),
      (std::vector<std::string>{"=:NODE_ELEMENT:html", "+:NODE_ELEMENT:head",
                                "+:NODE_ELEMENT:title", "+:NODE_TEXT:", "-:NODE_ELEMENT:body"}));
  EXPECT_TRUE(RelativeNodeKeys({}).empty());

  // The same structure one level deeper gives the same keys.
  std::vector<CNode> deeper;
  auto nested = ParseHtmlNodes("<div><p>a</p><p>b<i>c</i></p></div>", false, deeper);
  std::vector<CNode> shallow;
  auto flat = ParseHtmlNodes("<p>a</p><p>b<i>c</i></p>", false, shallow);
  std::vector<std::string> keys = RelativeNodeKeys(deeper);
  keys.erase(keys.begin());
  keys[0][0] = '=';
  EXPECT_EQ(keys, RelativeNodeKeys(shallow));
  EXPECT_EQ(RelativeNodeKey(shallow[0], 5), "-:NODE_ELEMENT:p");
}

// Parse errors and nesting past the cap fail no page; a document without a tree fails alike.
TEST(NodeKeysTest, ParseFailuresPassThrough) {
  std::vector<CNode> list;
  const std::string many_errors = Repeat("</x>", 1001);
  EXPECT_EQ(ErrorOf([&] { ParseHtmlNodes(many_errors, true, list); }), "");
  EXPECT_EQ(list.size(), 3u);  // html, head and body
  list.clear();
  const std::string too_deep = Repeat("<div>", CDocument::kMaxNestingDepth + 100);
  EXPECT_EQ(ErrorOf([&] { ParseHtmlNodes(too_deep, false, list); }), "");
  EXPECT_EQ(list.size(), CDocument::kMaxNestingDepth - CDocument::kLimits.reserve - 2);
  EXPECT_EQ(ErrorOf([] { GetNodeKeysText(CDocument(), true); }), "document not initialized");
}

// The walk keeps its own stack: a page nesting as deep as the document keeps fits in a 64 KiB
// thread stack.
TEST(NodeKeysTest, DeepPageWalksWithoutRecursion) {
  const int depth = static_cast<int>(CDocument::kMaxNestingDepth - CDocument::kLimits.reserve - 2);
  CDocument document;
  document.Parse(Repeat("<div>", 1000) + "x" + Repeat("</div>", 1000));
  std::vector<CNode> list;
  std::string keys;
  testing_support::RunOnStack(64 * 1024, [&] {
    CollectNodes(document.Root(), false, list);
    keys = JoinNodeKeys(list);
  });
  ASSERT_EQ(list.size(), static_cast<size_t>(depth) + 1);
  EXPECT_EQ(list.back().UserValue(), static_cast<uint32_t>(depth + 2));
  EXPECT_EQ(keys.substr(keys.rfind('|') + 1), std::to_string(depth + 2) + ":NODE_TEXT:");
}

// The joined text of a page whose keys run to many kilobytes, of the longest tag names and
// deep levels, is the keys of its nodes one by one.
TEST(NodeKeysTest, LongListsJoinAsTheirKeys) {
  const std::string page =
      Repeat("<div>", 150) + Repeat("<blockquote>x</blockquote><figcaption>y</figcaption>", 300);
  std::vector<CNode> list;
  auto document = ParseHtmlNodes(page, true, list);
  std::string expected;
  for (const CNode& node : list) expected += (expected.empty() ? "" : "|") + MakeNodeKey(node);
  ASSERT_GT(expected.size(), 20000u);
  EXPECT_EQ(JoinNodeKeys(list), expected);
}

// The plain definition of a key, which the table-driven writers must reproduce.
std::string PlainKey(const CNode& node) {
  return std::to_string(static_cast<int32_t>(node.UserValue())) + ":" +
         GumboQuery::NodeTypeName(node.Type()) + ":" + node.Tag();
}

// Every node of the tree below `root`, of every kind, pre-order.
std::vector<CNode> AllNodes(GumboNode* root) {
  std::vector<CNode> nodes;
  std::vector<GumboNode*> stack{root};
  while (!stack.empty()) {
    GumboNode* node = stack.back();
    stack.pop_back();
    nodes.emplace_back(node);
    const GumboVector* children =
        node->type == GUMBO_NODE_DOCUMENT ? &node->v.document.children
        : (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE)
            ? &node->v.element.children
            : nullptr;
    if (children == nullptr) continue;
    for (unsigned int i = children->length; i-- > 0;) {
      stack.push_back(static_cast<GumboNode*>(children->data[i]));
    }
  }
  return nodes;
}

// Checks every writer of keys against PlainKey over `nodes`.
void ExpectPlainKeys(const std::vector<CNode>& nodes, const std::string& label) {
  std::string joined;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const std::string plain = PlainKey(nodes[i]);
    ASSERT_EQ(MakeNodeKey(nodes[i]), plain) << label << " node " << i;
    std::string appended = "x|";
    AppendNodeKey(nodes[i], appended);
    ASSERT_EQ(appended, "x|" + plain) << label << " node " << i;
    const int32_t previous = i == 0 ? 0 : static_cast<int32_t>(nodes[i - 1].UserValue());
    const int32_t level = static_cast<int32_t>(nodes[i].UserValue());
    const char sign = level == previous ? '=' : (level > previous ? '+' : '-');
    ASSERT_EQ(RelativeNodeKey(nodes[i], previous), sign + plain.substr(plain.find(':')))
        << label << " node " << i;
    joined += (i == 0 ? "" : "|") + plain;
  }
  ASSERT_EQ(JoinNodeKeys(nodes), joined) << label;
}

// The table-driven keys against their plain definition: random and hostile pages, every node
// kind (document, comments, whitespace and template contents included), every tag gumbo knows,
// and levels of any size, negative ones from caller values above 2^31 included.
TEST(NodeKeysTest, KeysAreTheirPlainDefinition) {
  std::vector<std::string> pages = {
      Repeat("<div>", 300) + "x",
      "<x-widget><unknown-tag>t</unknown-tag></x-widget><blink>b</blink>",
      "<svg><foreignObject><p>in</p></foreignObject><![CDATA[ c \n d ]]></svg>",
      "<math><mi>x</mi><annotation-xml><svg><desc>d</desc></svg></annotation-xml></math>",
      "<template><p>a</p><template><b>b</b></template></template>",
      "<p> </p>\n\t<table> <tr> <td>\n</td></tr></table><!-- c --><pre>\n\nx</pre>",
      std::string("<p>a\0b</p><div>\0</div>", 22)};
  std::mt19937 random(67);
  for (int i = 0; i < 120; ++i) pages.push_back(testing_support::RandomPage(random));
  const uint32_t kLevels[] = {0,    1,    9,     10,         99,          100,         999,
                              1000, 9999, 65536, 2147483647, 2147483648u, 4294967295u, 4294967196u};
  // All pages' nodes in one list too: its text runs through many buffer flushes, keys of
  // every length at their edges.
  std::vector<std::unique_ptr<CDocument>> documents;
  std::vector<CNode> everything;
  for (size_t p = 0; p < pages.size(); ++p) {
    documents.push_back(std::make_unique<CDocument>());
    CDocument& document = *documents.back();
    document.Parse(pages[p]);
    GumboNode* top = document.Root().RawNode();
    std::vector<CNode> nodes = AllNodes(top->parent != nullptr ? top->parent : top);
    for (size_t i = 0; i < nodes.size(); ++i) {
      const uint32_t level = random() % 3 == 0 ? kLevels[random() % std::size(kLevels)]
                                               : static_cast<uint32_t>(random() % 300);
      nodes[i].SetUserValue(level);
    }
    ExpectPlainKeys(nodes, "page " + std::to_string(p));
    std::vector<CNode> listed;
    CollectNodes(document.Root(), p % 2 == 0, listed);
    ExpectPlainKeys(listed, "list " + std::to_string(p));
    everything.insert(everything.end(), nodes.begin(), nodes.end());
  }
  ExpectPlainKeys(everything, "all pages");

  // Every tag and kind, on nodes made here.
  std::vector<GumboNode> raw(GUMBO_TAG_LAST + 1 + GUMBO_NODE_TEMPLATE + 1);
  std::vector<CNode> made;
  for (size_t i = 0; i < raw.size(); ++i) {
    raw[i] = GumboNode{};
    if (i <= GUMBO_TAG_LAST) {
      raw[i].type = GUMBO_NODE_ELEMENT;
      raw[i].v.element.tag = static_cast<GumboTag>(i);
    } else {
      raw[i].type = static_cast<GumboNodeType>(i - GUMBO_TAG_LAST - 1);
    }
    made.emplace_back(&raw[i]);
    made.back().SetUserValue(kLevels[i % std::size(kLevels)]);
  }
  ExpectPlainKeys(made, "made nodes");

  // Handles that are no node of a known kind are refused, as CNode::Type() refuses them.
  GumboNode unknown{};
  unknown.type = static_cast<GumboNodeType>(GUMBO_NODE_TEMPLATE + 1);
  auto failure = [](const std::function<void()>& call) -> std::string {
    try {
      call();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  };
  for (const CNode& node : {CNode(), CNode(&unknown)}) {
    const std::string refused = failure([&] { node.Type(); });
    ASSERT_NE(refused, "");
    EXPECT_EQ(failure([&] { MakeNodeKey(node); }), refused);
    EXPECT_EQ(failure([&] { JoinNodeKeys({node}); }), refused);
    EXPECT_EQ(failure([&] { JoinNodeKeys(std::vector<CNode>(40, node)); }), refused);
    EXPECT_EQ(failure([&] { RelativeNodeKey(node, 0); }), refused);
  }
}

// The first calls race on the one-time set of listed kinds.
TEST(NodeKeysConcurrentTest, FirstCallsOnSeveralThreads) {
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&mismatches] {
      std::vector<CNode> list;
      auto document = ParseHtmlNodes("<p>a<b>c</b></p>", false, list);
      if (JoinNodeKeys(list) != "2:NODE_ELEMENT:p|3:NODE_TEXT:|3:NODE_ELEMENT:b|4:NODE_TEXT:") {
        ++mismatches;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace classification
}  // namespace web_analysis
