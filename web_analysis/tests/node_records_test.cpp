#include "web_analysis/node_records.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/sha256.h"
#include "gumbo_query/document.h"
#include "utils/hex.h"
#include "utils/lines.h"
#include "web_analysis/classification/attribute_map.h"
#include "web_analysis/classification/node_keys.h"
#include "web_analysis/classification/node_list.h"
#include "web_analysis/classification/tests/test_support.h"
#include "web_analysis/normalized_html_hash.h"

namespace web_analysis {
namespace {

using classification::AttributeInfo;
using classification::AttributeMap;
using GumboQuery::CNode;
using testing_support::ErrorOf;
using testing_support::Repeat;

std::string H(const std::string& bytes) { return Sha256Hex(bytes); }

std::string Hex(const std::array<uint8_t, 32>& digest) {
  return utils::ToHex(digest.data(), digest.size());
}

std::string NormalizedHashHex(const std::string& html) { return Hex(CalcNormalizedHtmlHash(html)); }

AttributeInfo Attribute(const std::string& name, const std::string& value, bool noValue) {
  AttributeInfo info;
  info.name = name;
  info.value = value;
  info.present = true;
  info.noValue = noValue;
  return info;
}

TEST(NodeRecordsTest, RecordTextsAreFixedByteForByte) {
  std::vector<CNode> nodes;
  auto document = classification::ParseHtmlNodes("<p id=a>x<!--c--></p><x-y></x-y>", true, nodes);
  ASSERT_EQ(nodes.size(), 6u);  // html head body p text x-y
  const CNode& p = nodes[3];
  const CNode& text = nodes[4];
  const CNode& custom = nodes[5];

  EXPECT_EQ(SerializeElementNode(p, AttributeMap()), H("2:NODE_ELEMENT:p:" + Sha256EmptyHex()));
  // Text and CDATA records have no tag: two colons meet.
  EXPECT_EQ(SerializeNode(text, " x \n\n"), H("3:NODE_TEXT::" + H("x")));
  EXPECT_EQ(SerializeElementNode(custom, AttributeMap()), H("2:NODE_ELEMENT::" + Sha256EmptyHex()));

  const std::string bare = "0" + H("href") + Sha256EmptyHex();
  const std::string valued = "1" + H("id") + H("a\nb");
  ASSERT_EQ(bare.size(), 129u);
  EXPECT_EQ(HashNodeRecord(Attribute("href", "", true)), H(bare));
  EXPECT_EQ(HashNodeRecord(Attribute("id", "  a\r\n\n\tb ", false)), H(valued));
  AttributeMap both = {{"id", Attribute("id", "a\nb", false)},
                       {"href", Attribute("href", "", true)}};
  EXPECT_EQ(HashAttributes(both), H(H(bare) + H(valued)));
  EXPECT_EQ(HashAttributes(AttributeMap()), Sha256EmptyHex());

  // Every entry is hashed again before the concatenation.
  EXPECT_EQ(Hex(HashStringsHex({})), Sha256EmptyHex());
  EXPECT_EQ(Hex(HashStringsHex({"a", ""})), H(H("a") + Sha256EmptyHex()));

  // The page's records: html without its attributes, p with its own.
  std::vector<std::string> records;
  for (size_t i = 0; i < nodes.size(); ++i) AddNodeRecord(i, nodes[i], records);
  EXPECT_EQ(records[3], H("2:NODE_ELEMENT:p:" + H(H("1" + H("id") + H("a")))));
  EXPECT_EQ(records[4], H("3:NODE_TEXT::" + H("x")));
  EXPECT_EQ(HashNodesHex(nodes), Hex(HashStringsHex(records)));
}

TEST(NodeRecordsTest, OnlyElementsTextsAndCdataHaveRecords) {
  GumboQuery::CDocument document;
  document.Parse("<p>a<!--c--></p>");
  CNode comment = document.Root().ChildAt(1).ChildAt(0).ChildAt(1);
  ASSERT_EQ(comment.Type(), CNode::NODE_COMMENT);
  std::vector<std::string> records;
  EXPECT_EQ(ErrorOf([&] { AddNodeRecord(5, comment, records); }), "Incorrect node: 5");
  EXPECT_TRUE(records.empty());
}

// The normalised hash as its record texts define it, one std::string for every text and digest
// and one attribute map per element: the straightforward form that the record writer
// replaced, kept here to hold it to the same digests.
namespace reference {

std::string N(const std::string& text) { return utils::NormalizeLinesCopy(text); }

std::string Head(const CNode& node) {
  return std::to_string(static_cast<int32_t>(node.UserValue())) + ":" +
         GumboQuery::NodeTypeName(node.Type()) + ":" + node.Tag() + ":";
}

std::string AttributeRecord(const AttributeInfo& attribute) {
  return H((attribute.noValue ? "0" : "1") + H(attribute.name) + H(N(attribute.value)));
}

std::string Attributes(const AttributeMap& attributes) {
  if (attributes.empty()) return H("");
  std::string records;
  for (const auto& entry : attributes) records += AttributeRecord(entry.second);
  return H(records);
}

std::string Record(const CNode& node) {
  if (node.Type() == CNode::NODE_ELEMENT) {
    const bool root = node.Tag() == "html";
    return H(Head(node) +
             Attributes(root ? AttributeMap() : classification::CollectAttributes(node)));
  }
  return H(Head(node) + H(N(N(node.Text()))));
}

std::array<uint8_t, 32> Strings(const std::vector<std::string>& list) {
  std::string digests;
  for (const std::string& entry : list) digests += H(entry);
  return Sha256::Digest(digests);
}

std::string Keys(const std::vector<CNode>& nodes) {
  std::string keys;
  for (const CNode& node : nodes) {
    if (!keys.empty()) keys += '|';
    keys += std::to_string(static_cast<int32_t>(node.UserValue())) + ":" +
            GumboQuery::NodeTypeName(node.Type()) + ":" +
            (node.Type() == CNode::NODE_ELEMENT ? node.Tag() : std::string());
  }
  return keys;
}

std::array<uint8_t, 32> NodeList(const std::vector<CNode>& nodes) {
  std::vector<std::string> records;
  for (const CNode& node : nodes) records.push_back(Record(node));
  return Strings({H(Keys(nodes)), Hex(Strings(records))});
}

}  // namespace reference

// Every eighth page joins thirteen random ones, each after the end tags of the elements that would
// take in the rest as their text or drop its tags, so that its nodes fill several batches of
// the record writer.
TEST(NormalizedHtmlHashTest, SameDigestsAsTheRecordTexts) {
  const std::string kCloseAll =
      "</script></style></textarea></title></select></svg></template></table>";
  std::mt19937 random(7);
  int longPages = 0;
  for (int n = 0; n < 400; ++n) {
    std::string page = testing_support::RandomPage(random);
    for (int more = n % 8 == 7 ? 12 : 0; more > 0; --more) {
      page += kCloseAll + testing_support::RandomPage(random);
    }
    std::vector<CNode> nodes;
    auto document = classification::ParseHtmlNodes(page, true, nodes);
    if (nodes.size() > 128) ++longPages;
    const std::array<uint8_t, 32> expected = reference::NodeList(nodes);
    EXPECT_EQ(Hex(HashNodeList(nodes)), Hex(expected)) << page;
    const std::string keys = classification::JoinNodeKeys(nodes);
    EXPECT_EQ(keys, reference::Keys(nodes)) << page;
    EXPECT_EQ(Hex(HashNodeList(nodes, &keys)), Hex(expected)) << page;
    EXPECT_EQ(Hex(CalcNormalizedHtmlHash(page)), Hex(expected)) << page;
    std::vector<std::string> records;
    for (size_t i = 0; i < nodes.size(); ++i) {
      AddNodeRecord(i, nodes[i], records);
      ASSERT_EQ(records.back(), reference::Record(nodes[i])) << page << " node " << i;
    }
  }
  EXPECT_GT(longPages, 10);
}

// Pages repeat most of their nodes, whose digests the hash keeps up to a bound: a node met first
// behind many met before, more distinct nodes and attributes than are kept (each followed by
// one that is), and texts, values and keys too long to keep, repeated.
TEST(NormalizedHtmlHashTest, SameDigestsBeyondTheKeptNodes) {
  std::string page = "<i>new</i>" + Repeat("<br>", 1500) + "<i>newer</i>" + Repeat("<br>", 10);
  for (int i = 0; i < 18000; ++i) {
    const std::string n = std::to_string(i);
    page += "<p id=p" + n + " class=c>t" + n + "</p><br>";
  }
  const std::string longText(300, 'w');
  const std::string longValue = "<a title=" + std::string(300, 'v') + ">x</a>";
  const std::string longName = "<a " + std::string(300, 'n') + "=1>x</a>";
  page += Repeat(longText + "<br>" + longValue + longName + "<b></b>", 3);
  std::vector<CNode> nodes;
  auto document = classification::ParseHtmlNodes(page, true, nodes);
  ASSERT_GT(nodes.size(), 55000u);
  EXPECT_EQ(Hex(HashNodeList(nodes)), Hex(reference::NodeList(nodes)));
}

// The hash and the reference over every HTML page of the machine of at most 64 KiB (the larger
// ones would make the reference run for a minute), one after another so that each list starts
// from the tables the one before left, and over shapes a page can be given to wear down the kept
// digests: deep nesting, many attributes, many repeated elements, texts not valid UTF-8.
TEST(NormalizedHtmlHashTest, SameDigestsOnRealAndHostilePages) {
  std::string manyAttributes;
  for (int i = 0; i < 2000; ++i) manyAttributes += " x" + std::to_string(i) + "=v";
  std::vector<std::string> pages = {
      Repeat("<div>", 3000) + Repeat("<span></span><b></b><i></i>", 3) + Repeat("</div>", 3000),
      Repeat("<p><br><hr><br></p>", 400) + Repeat("<ul><li><li><li></ul>", 300),
      Repeat("<div><div><p>", 200) + Repeat("</p></div></div>", 200) + Repeat("<p><p>", 500),
      "<p" + manyAttributes + ">t</p><p></p>" + Repeat("<p class=c id=d>t</p><p>", 200),
      Repeat("<p></p><p> </p><p><!----></p>", 200),
      Repeat("<b>\xff\xfe\xc3</b><i>\xed\xa0\x80</i><u></u>", 300),
      Repeat("<table><tr><td></td><td>x</td></tr></table>", 300),
  };
  size_t real = 0;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(
           "/usr/share/doc", std::filesystem::directory_options::skip_permission_denied, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    const std::string extension = it->path().extension().string();
    if (!it->is_regular_file(error) || (extension != ".html" && extension != ".htm") ||
        it->file_size(error) > 64 * 1024) {
      continue;
    }
    std::ifstream in(it->path(), std::ios::binary);
    pages.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ++real;
  }
  for (const std::string& page : pages) {
    std::vector<CNode> nodes;
    auto document = classification::ParseHtmlNodes(page, true, nodes);
    const std::string expected = Hex(reference::NodeList(nodes));
    const std::string keys = classification::JoinNodeKeys(nodes);
    EXPECT_EQ(Hex(HashNodeList(nodes)), expected) << page.substr(0, 200);
    EXPECT_EQ(Hex(HashNodeList(nodes, &keys)), expected) << page.substr(0, 200);
  }
  EXPECT_GT(real, 0u);
}

// A list refused half-way leaves nothing of its own in the tables the next list starts from,
// though its document is gone by then.
TEST(NormalizedHtmlHashTest, AListRefusedHalfWayLeavesNothingBehind) {
  {
    std::vector<CNode> nodes;
    auto document = classification::ParseHtmlNodes("<p>a<!--c--></p>", true, nodes);
    const CNode comment = document->Root().ChildAt(1).ChildAt(0).ChildAt(1);
    ASSERT_EQ(comment.Type(), CNode::NODE_COMMENT);
    nodes.insert(nodes.begin() + 4, comment);
    EXPECT_EQ(ErrorOf([&] { HashNodeList(nodes); }), "Incorrect node: 4");
  }
  std::vector<CNode> nodes;
  auto document = classification::ParseHtmlNodes("<p>b</p>", true, nodes);
  EXPECT_EQ(Hex(HashNodeList(nodes)), Hex(reference::NodeList(nodes)));
}

TEST(NormalizedHtmlHashTest, EmptyPage) {
  EXPECT_EQ(NormalizedHashHex(""),
            "09aac24e82a7ec07932b0e732c5188d5bd6eb1c47773685e079bed8cebafec78");
}

struct DigestPair {
  const char* what;
  std::string a;
  std::string b;
  bool same;
};

TEST(NormalizedHtmlHashTest, WhatChangesTheDigest) {
  const std::vector<DigestPair> pairs = {
      {"blank lines and indentation", "<div>\n<p>a b</p>\n</div>",
       "<div>\n\n   <p>  a b  \n\n</p>\n\t</div>", true},
      {"comments and line breaks between elements", "<div><p>a</p><i>b</i></div>",
       "<div>\n<!-- x -->\n<p>a</p><!--y-->\n<i>b</i></div>", true},
      {"one visible character", "<p>Sign in</p>", "<p>Sign In</p>", false},
      {"attributes of html", "<html><body>t</body></html>",
       "<html lang=en class=x><body>t</body></html>", true},
      {"attributes of another element", "<p>t</p>", "<p class=x>t</p>", false},
      {"attribute value", "<p class=x>t</p>", "<p class=y>t</p>", false},
      {"attribute order", "<p id=a class=x>t</p>", "<p class=x id=a>t</p>", true},
      {"no value against an empty quoted one", "<input disabled>", "<input disabled=\"\">", false},
      {"a tool attribute", "<p>t</p>", "<p wfd-id=12>t</p>", true},
      {"bytes after a NUL", std::string("<p>a</p>\0<p>b</p>", 17), "<p>a</p>", true},
      {"a custom element against a div", "<x-y>t</x-y>", "<div>t</div>", false},
      {"a custom element against another", "<x-y>t</x-y>", "<z-w>t</z-w>", true},
      {"text split by a comment", "<p>ab</p>", "<p>a<!--c-->b</p>", false},
  };
  for (const DigestPair& pair : pairs) {
    EXPECT_EQ(NormalizedHashHex(pair.a) == NormalizedHashHex(pair.b), pair.same) << pair.what;
  }
}

// Parse errors of any number fail no hash: the stray end tags add nothing to the tree.
TEST(NormalizedHtmlHashTest, ParseErrorsFailNoHash) {
  EXPECT_EQ(CalcNormalizedHtmlHash(Repeat("</x>", 1001)), CalcNormalizedHtmlHash(""));
}

// Neither the node list, the keys nor the records recurse: a page nesting as deep as the
// document keeps fits in 64 KiB. Deeper nesting is flattened at that depth.
TEST(NormalizedHtmlHashTest, DeepPageOnASmallStack) {
  const int kept = static_cast<int>(GumboQuery::CDocument::kMaxNestingDepth -
                                    GumboQuery::CDocument::kLimits.reserve - 2);
  const std::string page = Repeat("<div>", kept) + "x" + Repeat("</div>", kept);
  std::string digest;
  testing_support::RunOnStack(64 * 1024, [&] { digest = NormalizedHashHex(page); });
  EXPECT_EQ(digest.size(), 64u);
  EXPECT_NE(digest,
            NormalizedHashHex(Repeat("<div>", kept - 1) + "x" + Repeat("</div>", kept - 1)));
  EXPECT_EQ(digest, NormalizedHashHex(Repeat("<div>", 1000) + "x" + Repeat("</div>", kept)));
}

}  // namespace
}  // namespace web_analysis
