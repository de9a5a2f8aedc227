/*
 * Checks the CNode handle on small documents: node kinds, navigation, attributes, text and source
 * positions. A test parses markup into a CDocument, gets a first handle with First or Root and
 * reaches the other nodes from there by child, sibling and parent. The document stays in scope
 * while its nodes are used. Many expected values are byte offsets into the markup, so a change to
 * a markup string means counting them again.
 */
#include "gumbo_query/node.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <stdexcept>
#include <string>

#include "gumbo_query/document.h"
#include "gumbo_query/tests/test_support.h"

namespace GumboQuery {
namespace {

using testing_support::ErrorOf;
using testing_support::First;

TEST(NodeTypeNameTest, NamesEveryKindAndRejectsOthers) {
  const char* names[] = {"NODE_DOCUMENT", "NODE_ELEMENT",    "NODE_TEXT",    "NODE_CDATA",
                         "NODE_COMMENT",  "NODE_WHITESPACE", "NODE_TEMPLATE"};
  // The position in the array is the numeric value of the kind, so the order of the names is part
  // of what is checked.
  for (uint32_t type = 0; type < 7; ++type) EXPECT_STREQ(NodeTypeName(type), names[type]);
  EXPECT_EQ(ErrorOf([] { NodeTypeName(7); }), "Unknown type: 7");
  // The largest 32-bit value has to be printed as unsigned, not as -1.
  EXPECT_EQ(ErrorOf([] { NodeTypeName(4294967295u); }), "Unknown type: 4294967295");
}

TEST(NodeTest, KindsOfEveryNode) {
  CDocument document;
  // The p gets five children in this order: text, comment, whitespace, template and svg. The CDATA
  // section stands in the svg because HTML content would turn it into a comment.
  document.Parse("<p>t<!--c--> <template><b>x</b></template><svg><![CDATA[d]]></svg></p>");
  CNode p = First(document, "p");
  ASSERT_TRUE(p.IsValid());
  // The three steps up from p are body, html and the document node.
  EXPECT_EQ(p.Parent().Parent().Parent().Type(), CNode::NODE_DOCUMENT);
  EXPECT_EQ(p.Type(), CNode::NODE_ELEMENT);
  EXPECT_EQ(p.ChildAt(0).Type(), CNode::NODE_TEXT);
  EXPECT_EQ(p.ChildAt(1).Type(), CNode::NODE_COMMENT);
  EXPECT_EQ(p.ChildAt(2).Type(), CNode::NODE_WHITESPACE);
  EXPECT_EQ(p.ChildAt(3).Type(), CNode::NODE_TEMPLATE);
  EXPECT_EQ(p.ChildAt(4).ChildAt(0).Type(), CNode::NODE_CDATA);
  // A template is a leaf for the accessors.
  EXPECT_EQ(p.ChildAt(3).ChildCount(), 0u);
  EXPECT_EQ(p.ChildAt(3).Tag(), "");
}

TEST(NodeTest, NavigationEdges) {
  CDocument document;
  document.Parse("<div><i>a</i>b<u></u></div>");
  CNode root = document.Root();
  EXPECT_FALSE(root.NextSibling().IsValid());
  EXPECT_FALSE(root.PrevSibling().IsValid());
  EXPECT_FALSE(root.Parent().Parent().IsValid());  // the document node has no parent

  CNode div = First(document, "div");
  CNode i = div.ChildAt(0);
  EXPECT_FALSE(i.PrevSibling().IsValid());
  EXPECT_EQ(i.NextSibling().Text(), "b");
  EXPECT_EQ(i.NextSibling().NextSibling().Tag(), "u");
  EXPECT_FALSE(i.NextSibling().NextSibling().NextSibling().IsValid());
  // An index equal to the child count gives an invalid handle, whereas a bad attribute index
  // throws, as the next test shows.
  EXPECT_FALSE(div.ChildAt(div.ChildCount()).IsValid());

  CNode text = i.ChildAt(0);
  EXPECT_EQ(text.ChildCount(), 0u);
  EXPECT_EQ(text.AttributeCount(), 0u);
  EXPECT_FALSE(text.ChildAt(0).IsValid());
  EXPECT_EQ(text.Tag(), "");
  // Compares the nodes behind the handles, since two handles for one node are separate objects.
  EXPECT_EQ(text.Parent().RawNode(), i.RawNode());
}

TEST(NodeTest, InvalidHandleAndBadIndexThrowInsteadOfReading) {
  CNode invalid;
  EXPECT_FALSE(invalid.IsValid());
  EXPECT_THROW(invalid.Type(), std::logic_error);
  EXPECT_THROW(invalid.Parent(), std::logic_error);
  EXPECT_THROW(invalid.Text(), std::logic_error);
  EXPECT_THROW(invalid.StartPos(), std::logic_error);
  EXPECT_THROW(invalid.AttributeCount(), std::logic_error);

  CDocument document;
  document.Parse("<a href=x>t</a>");
  CNode a = First(document, "a");
  // The link has one attribute, so index 1 is the first one out of range.
  EXPECT_THROW(a.AttributeName(1), std::out_of_range);
  EXPECT_THROW(a.AttributeValueStart(7), std::out_of_range);
  EXPECT_THROW(a.ChildAt(0).AttributeValue(0), std::out_of_range);  // a text node
}

TEST(NodeTest, UserValueTravelsWithCopies) {
  CDocument document;
  document.Parse("<b>x</b>");
  CNode b = First(document, "b");
  EXPECT_EQ(b.UserValue(), 0u);
  b.SetUserValue(77);
  CNode copy = b;
  EXPECT_EQ(copy.UserValue(), 77u);
  // The value belongs to the handle and not to the node: a copy takes it along, while a new handle
  // for the same b starts at 0.
  EXPECT_EQ(First(document, "b").UserValue(), 0u);
}

TEST(NodeTest, SourcePositions) {
  //                  0         1         2         3         4
  //                  0123456789012345678901234567890123456789012345
  const std::string html = "<b id=x>a&amp;b</b><p>c<svg><![CDATA[dd]]></svg><!--k-->";
  CDocument document;
  document.Parse(html);
  CNode b = First(document, "b");
  CNode text = b.ChildAt(0);
  CNode p = First(document, "p");
  CNode cdata = First(document, "svg").ChildAt(0);
  CNode comment = p.ChildAt(2);
  // The rows below depend on these two nodes having been reached, so a wrong kind ends the test
  // here.
  ASSERT_EQ(cdata.Type(), CNode::NODE_CDATA);
  ASSERT_EQ(comment.Type(), CNode::NODE_COMMENT);

  // For text, content_end adds the length of the decoded text to the start: a&b has 3 bytes, so 8
  // + 3 = 11, while end counts the 7 bytes of the source and gives 15. The p has no end tag and
  // runs to the end of the markup at 56. A comment and the document node report 0 throughout,
  // though the comment stands at 48.
  struct Row {
    const char* name;
    CNode node;
    uint64_t start, content_start, content_end, end;
  } rows[] = {
      {"element", b, 0, 8, 15, 19},
      {"text with an entity", text, 8, 8, 11, 15},
      {"element without end tag", p, 19, 22, 56, 56},
      {"cdata", cdata, 28, 37, 39, 42},
      {"comment", comment, 0, 0, 0, 0},
      {"document", document.Root().Parent(), 0, 0, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.node.StartPos(), row.start);
    EXPECT_EQ(row.node.ContentStart(), row.content_start);
    EXPECT_EQ(row.node.ContentEnd(), row.content_end);
    EXPECT_EQ(row.node.EndPos(), row.end);
  }
  EXPECT_EQ(text.Text(), "a&b");
  EXPECT_EQ(CNode::SourceText(html, b), "<b id=x>a&amp;b</b>");
  EXPECT_EQ(CNode::SourceText(html, text), "a&amp;b");
  EXPECT_EQ(CNode::SourceText(html, cdata), "<![CDATA[dd]]>");
  // Start and end are both 0 for a comment, so its source text is empty.
  EXPECT_EQ(CNode::SourceText(html, comment), "");
  // A source shorter than the node cuts the text off at its end; a node that starts past the end,
  // like p at 19 in 5 bytes, throws.
  EXPECT_EQ(CNode::SourceText(html.substr(0, 5), b), "<b id");
  EXPECT_THROW(CNode::SourceText(html.substr(0, 5), p), std::out_of_range);
  EXPECT_EQ(CNode::SourceText(document.Source(), p), html.substr(19));

  EXPECT_TRUE(SourceOrderLess(b, text));
  EXPECT_TRUE(SourceOrderLess(text, p));
  // A node must not come before itself, or the set below could not recognize equal entries.
  EXPECT_FALSE(SourceOrderLess(p, p));
  // Two of the four handles point to the same text node, so the set keeps three.
  std::set<CNode, CSourceOrderLess> ordered{p, text, b, CNode(text.RawNode())};
  ASSERT_EQ(ordered.size(), 3u);
  EXPECT_EQ(ordered.begin()->RawNode(), b.RawNode());
}

TEST(NodeTest, AttributesAndTheirValues) {
  const std::string html = R"(<input disabled id=a ID=b><a href="" id=one id=two>x</a>)";
  CDocument document;
  document.Parse(html);
  CNode input = First(document, "input");
  CNode a = First(document, "a");
  ASSERT_EQ(input.AttributeCount(), 2u);  // gumbo keeps the first of two equal names

  EXPECT_EQ(input.AttributeName(0), "disabled");
  EXPECT_FALSE(input.AttributeHasValue(0));
  // The message is compared word for word, so the text in the code and here have to change
  // together.
  EXPECT_EQ(ErrorOf([&] { input.AttributeValueStart(0); }),
            "Cannot to get value for attribute without value, index: 0");
  EXPECT_EQ(ErrorOf([&] { input.AttributeValueEnd(0); }),
            "Cannot to get value for attribute without value, index: 0");
  EXPECT_EQ(input.AttributeNameStart(0), 7u);
  EXPECT_EQ(input.AttributeNameEnd(0), 15u);
  EXPECT_TRUE(input.AttributeHasValue(1));
  // The unquoted value a takes up byte 19 alone; the end is one past it.
  EXPECT_EQ(input.AttributeValueStart(1), 19u);
  EXPECT_EQ(input.AttributeValueEnd(1), 20u);
  EXPECT_STREQ(input.AttributeValueCStr(1), "a");

  // An empty value written as href="" still counts as a value, unlike the bare name `disabled`
  // above.
  EXPECT_TRUE(a.AttributeHasValue(0));
  EXPECT_EQ(a.AttributeValue(0), "");

  std::string value = "untouched";
  // The name is compared with its case, and a failed lookup leaves the output string as it was.
  EXPECT_FALSE(a.GetAttribute("ID", value));
  EXPECT_EQ(value, "untouched");
  EXPECT_TRUE(a.GetAttribute("id", value));
  EXPECT_EQ(value, "one");
  EXPECT_FALSE(a.ChildAt(0).GetAttribute("id", value));

  int calls = 0;
  EXPECT_TRUE(a.FindAttribute(
      [&calls](std::string_view name) {
        ++calls;
        return name == "id";
      },
      value));
  // The predicate sees href, then id, and the search stops at the first match: the second id is
  // not asked about.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(value, "one");
  EXPECT_THROW(a.FindAttribute(nullptr, value), std::bad_function_call);
}

TEST(NodeTest, TextOwnTextAndRanges) {
  CDocument document;
  document.Parse(
      "<div>a<!--c--><svg><![CDATA[d]]></svg> <i>e</i><template>t</template>f&lt;</div>");
  CNode div = First(document, "div");
  // The a, the CDATA d, the e and the decoded f< are joined in document order; the comment, the
  // blank and the template's content are left out. OwnText below takes just the text directly in
  // the div.
  EXPECT_EQ(div.Text(), "adef<");
  EXPECT_EQ(div.OwnText(), "af<");
  auto ranges = div.TextRanges();
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0], std::make_pair(uint64_t{5}, uint64_t{6}));
  // The end follows the decoded length, as with the positions above: f< is 2 bytes, so 69 + 2 =
  // 71, although f&lt; runs to 74 in the source.
  EXPECT_EQ(ranges[1], std::make_pair(uint64_t{69}, uint64_t{71}));
  EXPECT_EQ(div.ChildAt(0).OwnText(), "");
  EXPECT_EQ(div.ChildAt(0).Text(), "a");
  EXPECT_EQ(document.Root().Parent().Text(), "");
}

TEST(NodeTest, TextOfADeepTreeNeedsNoRecursion) {
  // Of 1,000 nested elements the document keeps those down to its depth cap, less the levels
  // it keeps free for forms and links; html and body stand above them.
  const uint64_t kept = CDocument::kMaxNestingDepth - CDocument::kLimits.reserve - 2;
  std::string html;
  for (int i = 0; i < 1000; ++i) html += "<span>";
  html += "deep";
  // The first `kept` end tags close the spans that remain; the others match nothing and are
  // ignored.
  for (int i = 0; i < 1000; ++i) html += "</span>";
  CDocument document;
  document.Parse(html);
  // The spans past the cap are blanked: their bytes are the blanks in front of the text.
  EXPECT_EQ(document.Root().Text(), std::string((1000 - kept) * 6, ' ') + "deep");
  EXPECT_EQ(document.Find(*testing_support::TagSelector("span")).NodeCount(), kept);
}

TEST(NodeTest, ParseFlags) {
  CDocument document;
  document.Parse("<p>a<p>b");
  CNode html = document.Root();
  CNode first_p = First(document, "p");
  CNode second_p = first_p.NextSibling();
  ASSERT_EQ(second_p.Tag(), "p");
  // The start of the second p ends the first one, and this must be its one flag: the row below
  // relies on a node that has a flag but was not inserted.
  ASSERT_EQ(first_p.RawNode()->parse_flags, GUMBO_INSERTION_IMPLICIT_END_TAG);

  // The two questions are not opposites: a node with an implied end tag is neither purely from the
  // source nor inserted by the parser.
  struct Row {
    const char* name;
    CNode node;
    bool from_source, inserted;
  } rows[] = {
      {"inserted html", html, false, true},
      {"implicit end tag", first_p, false, false},
      {"as written", second_p.ChildAt(0), true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.node.IsFromSource(), row.from_source);
    EXPECT_EQ(row.node.IsInsertedByParser(), row.inserted);
  }
}

}  // namespace
}  // namespace GumboQuery
