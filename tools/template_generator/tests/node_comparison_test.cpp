/*
 * Checks the comparison of two pages node by node, which finds the parts of a reference page that
 * vary. CompareNodeLists pairs nodes by index and adds to one NodeComparison the spans that
 * differ, the counts of what was compared and whether the pair is still usable; CompareCommonRuns
 * does this only for runs that a diff found in both lists. Spans are offsets into the reference
 * source, so the tests cut them out of that text to check them. The walks over the source and the
 * text form of spans are checked here as well.
 */
#include "tools/template_generator/node_comparison.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/web_analysis/error_of.h"
#include "tools/template_generator/html.h"
#include "tools/template_generator/positions_text.h"
#include "tools/template_generator/source_walk.h"

namespace web_analysis {
namespace classification {
namespace {

using GumboQuery::CNode;
using web_testing::ErrorOf;

Settings MakeSettings(uint64_t maxAttributeValueLength, uint64_t maxTextLength) {
  Settings settings;
  settings.maxAttributeValueLength = maxAttributeValueLength;
  settings.maxTextLength = maxTextLength;
  return settings;
}

// Each span as "text of the span" plus "q" when quoted.
std::vector<std::string> Show(const std::string& text, const std::vector<Position>& list) {
  std::vector<std::string> shown;
  for (const Position& p : list)
    shown.push_back(text.substr(p.start, p.end - p.start) + (p.quoted ? "q" : ""));
  return shown;
}

// The first node of the page with the tag (or the first text node for "#text").
CNode Find(const Html& page, const std::string& tag) {
  for (const CNode& node : page.nodes) {
    if (tag == "#text" ? node.Type() == CNode::NODE_TEXT : node.Tag() == tag) return node;
  }
  ADD_FAILURE() << tag;
  return CNode();
}

// One pair of pages and the expected outcome. Spans are written as Show prints them, and the span
// of a quoted value includes its quotes. A pair may be unusable and still have a span.
struct PairCase {
  std::string name;
  std::string reference;
  std::string other;
  Settings settings;
  std::vector<std::string> attributeSpans;
  std::vector<std::string> textSpans;
  bool usable;
};

TEST(NodeComparisonTest, DifferencesOfTwoPagesBecomeSpansOfTheReference) {
  // Values may have up to 4 characters and texts up to 5: hello fits, while hello! has 6 and makes
  // the pair unusable although its span is still recorded. An attribute value over its limit
  // leaves no span, and the limit holds for both sides, as ab against abcde shows.
  const Settings loose = MakeSettings(4, 5);
  // Two limits do not fit a signed 32-bit number: 0x100000004 keeps only its low half, 4, and
  // 0xffffffff becomes -1, which even a value of one character exceeds. Differences on the html
  // element and in wfd- attributes are ignored. An attribute without a counterpart, or with a
  // value on one side only, makes the pair unusable, and so does a changed type of an input.
  const std::vector<PairCase> cases = {
      {"text", "<p>hello</p><p>same</p>", "<p>world</p><p>same</p>", loose, {}, {"hello"}, true},
      {"text lines normalised", "<p> a\n\tb </p>", "<p>a\nb</p>", loose, {}, {}, true},
      {"CDATA text",
       "<svg><![CDATA[ab]]></svg>",
       "<svg><![CDATA[cd]]></svg>",
       loose,
       {},
       {"ab"},
       true},
      {"long text", "<p>hello!</p>", "<p>hi</p>", loose, {}, {"hello!"}, false},
      {"value within the limit",
       "<a href=\"abcd\">",
       "<a href=\"abce\">",
       loose,
       {"\"abcd\"q"},
       {},
       true},
      {"value over the limit",
       "<a href=\"abcd\">",
       "<a href=\"abce\">",
       MakeSettings(3, 5),
       {},
       {},
       false},
      {"longer value on the other side",
       "<a href=\"ab\">",
       "<a href=\"abcde\">",
       loose,
       {},
       {},
       false},
      {"unquoted value", "<a href=abcd>", "<a href=abce>", loose, {"abcdq"}, {}, true},
      {"limit read from the low 32 bits",
       "<a href=\"abcd\">",
       "<a href=\"abce\">",
       MakeSettings(0x100000004ull, 5),
       {"\"abcd\"q"},
       {},
       true},
      {"negative limit",
       "<a href=\"a\">",
       "<a href=\"b\">",
       MakeSettings(0xffffffffull, 5),
       {},
       {},
       false},
      {"input type", "<input type=\"text\">", "<input type=\"date\">", loose, {}, {}, false},
      {"input value", "<INPUT value=\"ab\">", "<input value=\"cd\">", loose, {"\"ab\"q"}, {}, true},
      {"attribute on one side", "<p id=\"x\">", "<p>", loose, {}, {}, false},
      {"attribute on the other side", "<p>", "<p id=\"x\">", loose, {}, {}, false},
      {"valueless on one side", "<p hidden>", "<p hidden=\"\">", loose, {}, {}, false},
      {"valueless on both", "<p hidden>", "<p hidden>", loose, {}, {}, true},
      {"html element",
       "<html lang=\"en\"><p>",
       "<html lang=\"de\" dir=\"x\"><p>",
       loose,
       {},
       {},
       true},
      {"wfd- attributes", "<p wfd-id=\"1\">", "<p wfd-id=\"22222222\" wfd-x>", loose, {}, {}, true},
  };
  for (const PairCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Html reference(0, c.reference);
    const Html other(1, c.other);
    NodeComparison result;
    CompareNodeLists(c.settings, reference.nodes, other.nodes, result);
    EXPECT_EQ(Show(c.reference, result.attributePositions), c.attributeSpans);
    EXPECT_EQ(Show(c.reference, result.textPositions), c.textSpans);
    EXPECT_EQ(result.usable, c.usable);
  }
}

TEST(NodeComparisonTest, CountsWhatWasCompared) {
  const Html reference(
      0, "<html a=1><p id=1 class=c wfd-x=2>one</p><svg><![CDATA[x]]></svg><p>two</p>");
  const Html other(1,
                   "<html a=2><p id=2 class=c wfd-x=3>one</p><svg><![CDATA[x]]></svg><p>too</p>");
  NodeComparison result;
  CompareNodeLists(MakeSettings(10, 10), reference.nodes, other.nodes, result);
  // Only id and class of the p count; the html element's a and the wfd-x are left out. The three
  // texts are one, the CDATA x and two.
  EXPECT_EQ(result.attributesCompared, 2);
  EXPECT_EQ(result.textsCompared, 3);
  // The flag is set for a value written without quotes too, so it marks an attribute span rather
  // than quotes in the source.
  EXPECT_EQ(Show(reference.text, result.attributePositions), std::vector<std::string>{"1q"});
  EXPECT_EQ(Show(reference.text, result.textPositions), std::vector<std::string>{"two"});
  EXPECT_TRUE(result.usable);
}

TEST(NodeComparisonTest, NodesThatCannotBePairedFail) {
  const Settings settings = MakeSettings(4, 4);
  const Html page(0, "<div></div><p>text</p><x-a></x-a>");
  NodeComparison result;
  EXPECT_EQ(ErrorOf([&] { CompareNodes(settings, Find(page, "div"), Find(page, "p"), result); }),
            "left.tag=div, right.tag=p");
  // An unknown element's tag is empty, like a text node's.
  const CNode custom = page.nodes.back();
  // With both tags empty the tag check passes, and the mismatch is only caught by the node type.
  ASSERT_EQ(custom.Tag(), "");
  EXPECT_EQ(ErrorOf([&] { CompareNodes(settings, custom, Find(page, "#text"), result); }),
            "left.type=1, right.type=2");
  EXPECT_EQ(
      ErrorOf([&] { CompareAttributes(settings, Find(page, "div"), Find(page, "p"), result); }),
      "Tags must be equals");
  const std::vector<CNode> three(page.nodes.begin(), page.nodes.begin() + 3);
  const std::vector<CNode> two(page.nodes.begin(), page.nodes.begin() + 2);
  EXPECT_EQ(ErrorOf([&] { CompareNodeLists(settings, three, two, result); }),
            "left.size=3, right.size=2");
  EXPECT_TRUE(result.usable);
  EXPECT_TRUE(result.attributePositions.empty());
}

// The element children of the body.
std::vector<CNode> BodyElements(const Html& page) {
  std::vector<CNode> list;
  for (const CNode& node : page.nodes) {
    // Level 2 lies below html at 0 and body at 1. Children of head have level 2 as well, so a page
    // used here must keep its head empty.
    if (node.Type() == CNode::NODE_ELEMENT && node.UserValue() == 2) list.push_back(node);
  }
  return list;
}

TEST(NodeComparisonTest, CommonRunsLineUpTheNodesTheyShare) {
  const Html reference(0, "<i></i><b id=\"1\"></b><u></u><s></s>");
  const Html other(1, "<b id=\"2\"></b><u></u><s></s><em></em>");
  const std::vector<CNode> left = BodyElements(reference);
  const std::vector<CNode> right = BodyElements(other);
  ASSERT_EQ(left.size(), 4u);
  ASSERT_EQ(right.size(), 4u);
  // The i is removed and the em added, which leaves b, u, s as the common run. It starts at index
  // 1 on the left and 0 on the right, so pairing by equal index would set i against b.
  const std::vector<strings::Change> changes =
      strings::Diff({"i", "b", "u", "s"}, {"b", "u", "s", "em"});
  NodeComparison result;
  CompareCommonRuns(MakeSettings(4, 4), left, right, changes, result);
  EXPECT_EQ(Show(reference.text, result.attributePositions), std::vector<std::string>{"\"1\"q"});
  EXPECT_EQ(result.attributesCompared, 1);
  EXPECT_TRUE(result.usable);

  // A run reaching past the lists is cut at their ends and reported by the size check.
  const std::vector<strings::Change> beyond = {{3, 5, strings::Common}};
  // The run asks for 5 nodes, from index 3 on the left, where 1 remains, and from index 0 on the
  // right, where there are 4.
  EXPECT_EQ(ErrorOf([&] { CompareCommonRuns(MakeSettings(4, 4), left, right, beyond, result); }),
            "left.size=1, right.size=4");
  // Nine added nodes move the right side past its 4 nodes, so nothing is left there for the common
  // run.
  const std::vector<strings::Change> added = {{0, 9, strings::Added}, {0, 1, strings::Common}};
  EXPECT_EQ(ErrorOf([&] { CompareCommonRuns(MakeSettings(4, 4), left, right, added, result); }),
            "left.size=1, right.size=0");
}

// The expected lengths fit a walk that compares source and decoded text byte by byte and ends just
// after the first difference. For x&amp;y the x and & agree and a differs from y, giving 3; for
// &lt;b the first byte already differs, giving 1.
TEST(SourceWalkTest, TextSpansStopAfterTheFirstDecodedReference) {
  const struct {
    std::string html;
    std::string text;
    uint64_t length;  // of the span from the text's start
  } cases[] = {
      {"<p>x&amp;y</p>", "x&y", 3},
      {"<p>plain</p>", "plain", 5},
      {"<p>&lt;b</p>", "<b", 1},
      {"<p>tail", "tail", 4},
      {"<p>x&amp</p>", "x&", 2},
      // An invalid last byte decodes to three that begin like it: the span ends with the source.
      {"<p>ab\xef</p>", "ab\xef\xbf\xbd", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    const Html page(0, c.html);
    const CNode text = Find(page, "#text");
    ASSERT_EQ(text.Text(), c.text);
    EXPECT_EQ(TextSourceEnd(text), text.ContentStart() + c.length);
  }
  const Html page(0, "<p>plain</p><svg><![CDATA[a&amp;b]]></svg>");
  EXPECT_EQ(TextSourceEnd(Find(page, "p")), Find(page, "p").ContentEnd());
  // A CDATA section is walked from its text, past "<![CDATA[".
  const CNode cdata = Find(page, "svg").ChildAt(0);
  ASSERT_EQ(cdata.Type(), CNode::NODE_CDATA);
  EXPECT_EQ(TextSourceEnd(cdata), cdata.ContentEnd());
  EXPECT_EQ(cdata.ContentEnd(), cdata.ContentStart() + 7);
}

TEST(SourceWalkTest, ValueWalksStopAtTheValueAndThePageEnd) {
  const std::string text = "<a href=\"x&amp;y\" title=\"plain\">";
  const Html page(0, text);
  const AttributeMap attributes = CollectAllAttributes(Find(page, "a"));
  const AttributeInfo& href = attributes.at("href");
  EXPECT_EQ(href.value, "x&y");
  EXPECT_EQ(AttributeValueSourceEnd(text, href), href.valueStart + 4);
  const AttributeInfo& title = attributes.at("title");
  EXPECT_EQ(AttributeValueSourceEnd(text, title), title.valueEnd);

  // The value is still x&y. Starting on the last byte or beyond the page leaves nothing to compare
  // after the opening quote, and valueEnd comes back even though it lies past the page.
  AttributeInfo atEnd = href;
  atEnd.valueStart = text.size() - 1;
  atEnd.valueEnd = text.size() + 40;
  EXPECT_EQ(AttributeValueSourceEnd(text, atEnd), atEnd.valueEnd);
  atEnd.valueStart = text.size() + 10;
  EXPECT_EQ(AttributeValueSourceEnd(text, atEnd), atEnd.valueEnd);
  // One byte earlier the walk can still read the final >, which differs from x, and so it ends at
  // the page size.
  atEnd.valueStart = text.size() - 2;
  EXPECT_EQ(AttributeValueSourceEnd(text, atEnd), text.size());
}

TEST(NodeComparisonTest, AttributeHelpers) {
  const Html page(0, "<p wfd-id=\"1\" hidden class=\"c\">t");
  const AttributeMap all = CollectAllAttributes(Find(page, "p"));
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all.at("wfd-id").value, "1");
  EXPECT_TRUE(all.at("hidden").noValue);
  EXPECT_EQ(all.at("class").valueEnd - all.at("class").valueStart, 3u);
  EXPECT_EQ(CollectAttributes(Find(page, "p")).size(), 2u);
  EXPECT_TRUE(CollectAllAttributes(Find(page, "#text")).empty());

  // The tag is compared without regard to case, the attribute name exactly.
  EXPECT_TRUE(IsInputType("input", "type"));
  EXPECT_TRUE(IsInputType("InPut", "type"));
  EXPECT_FALSE(IsInputType("input", "Type"));
  EXPECT_FALSE(IsInputType("inputs", "type"));
  EXPECT_FALSE(IsInputType("button", "type"));
}

TEST(PositionsTextTest, SpansByKind) {
  EXPECT_EQ(PositionsToText({{10, 15, true}, {30, 34, false}}), "[Attribute:10:15][Value:30:34]");
  EXPECT_EQ(PositionsToText({}), "");
  // With two lists the list decides the label and the flag is not looked at; with one list a set
  // flag means Attribute.
  EXPECT_EQ(PositionsToText({}, {}), "none");
  EXPECT_EQ(PositionsToText({{1, 2, false}}, {{3, 4, true}}), "[Attribute:1:2][Value:3:4]");
  EXPECT_EQ(PositionsToText({}, {{3, 4, false}}), "[Value:3:4]");
}

}  // namespace
}  // namespace classification
}  // namespace web_analysis
