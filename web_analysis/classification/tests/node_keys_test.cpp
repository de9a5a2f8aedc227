#include "web_analysis/classification/node_keys.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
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
