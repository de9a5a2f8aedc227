#include "gumbo_query/document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "gumbo_query/tests/test_support.h"

namespace GumboQuery {
namespace {

using testing_support::CountingAllocator;
using testing_support::Describe;
using testing_support::ErrorOf;
using testing_support::First;
using testing_support::Repeat;
using testing_support::TreeDepth;

TEST(DocumentTest, NoTreeMeansNotInitialized) {
  CDocument fresh;
  CDocument reset;
  reset.Parse("<p>x</p>");
  reset.Reset();
  CDocument moved_from;
  moved_from.Parse("<p>x</p>");
  CDocument moved_to(std::move(moved_from));
  EXPECT_EQ(moved_to.Root().Tag(), "html");

  SelectorPtr any(new CSelector());
  for (const CDocument* document : {&fresh, &reset, &moved_from}) {
    EXPECT_EQ(ErrorOf([&] { document->Root(); }), "document not initialized");
    EXPECT_EQ(ErrorOf([&] { document->Find(*any); }), "document not initialized");
    EXPECT_EQ(ErrorOf([&] { document->FindByTag([](std::string_view) { return true; }); }),
              "document not initialized");
    EXPECT_EQ(ErrorOf([&] { document->FindComments(); }), "document not initialized");
  }
}

// A text this short lives inside a std::string object; the tree must still point at live
// bytes once the document that parsed it is moved and destroyed.
TEST(DocumentTest, AMovedShortDocumentOutlivesTheOriginal) {
  const std::string html = "<a x=y>t</a>";
  const std::function<CDocument(std::unique_ptr<CDocument>)> moves[] = {
      [](std::unique_ptr<CDocument> from) { return CDocument(std::move(*from)); },
      [](std::unique_ptr<CDocument> from) {
        CDocument to;
        to.Parse("<p>old</p>");
        to = std::move(*from);
        return to;
      },
  };
  for (const auto& move : moves) {
    auto original = std::make_unique<CDocument>();
    original->Parse(html);
    CDocument moved = move(std::move(original));  // the original is destroyed here

    std::vector<std::string> tags;
    CSelection found = moved.FindByTag([&tags](std::string_view tag) {
      tags.emplace_back(tag);
      return tag == "<a x=y>";
    });
    EXPECT_EQ(tags, (std::vector<std::string>{"", "", "", "<a x=y>"}));
    ASSERT_EQ(found.NodeCount(), 1u);
    CNode a = found.NodeAt(0);
    EXPECT_EQ(moved.Source(), html);
    EXPECT_EQ(CNode::SourceText(moved.Source(), a), html);
    EXPECT_EQ(a.AttributeNameStart(0), 3u);
    EXPECT_EQ(a.AttributeValueStart(0), 5u);
    EXPECT_EQ(a.AttributeValueEnd(0), 6u);
    EXPECT_TRUE(a.AttributeHasValue(0));
    EXPECT_EQ(a.Text(), "t");
  }
}

// Parse errors of any number: the whole page is parsed, its last input included.
TEST(DocumentTest, NoNumberOfParseErrorsFailsAPage) {
  const std::string head = "<!DOCTYPE html><html><head></head><body>";
  const std::string tail = "<input name=last></body></html>";
  for (const std::string& errors :
       {Repeat("</x>", 1001), Repeat("</div>", 50000), Repeat(std::string("a\0", 2), 1001),
        Repeat("<p =x>", 5000), Repeat("&#0;", 2000)}) {
    CDocument document;
    document.Parse(head + errors + tail);
    std::string name;
    EXPECT_TRUE(First(document, "input").GetAttribute("name", name));
    EXPECT_EQ(name, "last");
  }
}

// Pages that nest or spread past the caps parse; their tree is flattened at the depth cap,
// and what follows the padding is in it.
TEST(DocumentTest, DeepAndWidePagesAreFlattenedNotRefused) {
  struct Row {
    std::string name;
    std::string html;
  } rows[] = {
      {"1000 nested divs", Repeat("<div>", 1000) + Repeat("</div>", 1000)},
      {"100000 nested divs", Repeat("<div>", 100000)},
      {"blocked end tags", Repeat("<span><div></span>", 50000)},
      {"deep and long", Repeat("<div>", 1000) + Repeat("<i></i>", 300000)},
      {"long and flat", Repeat("<div><i></i></div>", 100000)},
      {"textarea below foreignObject",
       "<svg><foreignObject>" + Repeat("<div><textarea></div></textarea>", 5000)},
      {"textarea end tag with a longer name",
       Repeat("<div><textarea></textareax></div></textarea>", 30000)},
      {"script double-escaped",
       Repeat("<div><script><!--<script></script></div></script>", 100000)},
      {"cdata in svg", "<svg>" + Repeat("<g><![CDATA[></g>]]>", 5000)},
      // An adoption, then svg, a stray end tag and a raw-text element name: once taken for raw
      // text up to the end of the page.
      {"adoption, svg and a raw-text name",
       "<a><div><g><a><svg></t><style>" + Repeat("<div>", 20000)},
      {"table cells in svg after that adoption",
       "<a><div><g><a><svg></t>" + Repeat("<td><div>", 20000)},
      // The pre-scan reads the rest as a CDATA section where gumbo goes on building: the
      // tree is measured, and what nests too deep blanked.
      {"cdata after an svg title, repeated",
       Repeat("<<t><svg><titLe></g><![CDATA[><i><g><b><><main><b><b><b><<b>t><svg><titLe></g>"
              "<![CDATA[><i><g><b><b><b><b><b><b><b><b>",
              1000)},
      {"a tag of 1001 attributes", "<p" + Repeat(" a", 1001) + ">"},
      {"2000 forms each left open by a div", Repeat("<form><div></form>", 2000)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CDocument document;
    ASSERT_EQ(ErrorOf([&] { document.Parse(row.html + "<p>after"); }), "");
    EXPECT_LE(TreeDepth(document.Root().RawNode()), CDocument::kMaxNestingDepth);
    const std::string text = document.Root().Text();
    EXPECT_EQ(text.substr(text.size() - 5), "after");
  }
}

// A tag keeps its first attributes up to the cap; the rest are blanked, and what follows the
// tag is parsed as before.
TEST(DocumentTest, AWideTagKeepsItsFirstAttributes) {
  std::string page = "<p";
  for (int i = 0; i < 5000; ++i) page += " a" + std::to_string(i) + "=" + std::to_string(i);
  page += ">text<input name=last>";
  CDocument document;
  document.Parse(page);
  const CNode p = First(document, "p");
  ASSERT_EQ(p.AttributeCount(), CDocument::kMaxAttributes);
  const uint64_t last = CDocument::kMaxAttributes - 1;
  EXPECT_EQ(p.AttributeName(last), "a" + std::to_string(last));
  EXPECT_EQ(p.AttributeValue(last), std::to_string(last));
  EXPECT_EQ(p.Text(), "text");
  EXPECT_TRUE(First(document, "input").IsValid());
}

// Formatting elements reopened in every paragraph would have gumbo clone them again and again
// (this 100 KB page took 575 MB): the scan blanks what would reopen them past the work budget,
// and the page parses within its memory budget.
TEST(DocumentTest, FormattingReopenedInEveryParagraphParses) {
  std::string page = "<body><p>";
  for (int i = 0; i < 100; ++i) page += "<b id=" + std::to_string(i) + ">";
  page += Repeat("<p>x", 25000) + "<input name=last>";
  CDocument document;
  EXPECT_EQ(ErrorOf([&] { document.Parse(page); }), "");
  EXPECT_TRUE(First(document, "input").IsValid());
}

TEST(DocumentTest, ParseFormsAgreeAndTheTextIsKept) {
  const char text[] = "<b id=1>x</b><i>y</i>";
  CDocument from_string, from_pointer, from_c_text;
  from_string.Parse(std::string(text));  // a temporary: the document keeps its own copy
  from_pointer.Parse(text, 13);          // only "<b id=1>x</b>"
  from_c_text.Parse(text);
  EXPECT_EQ(First(from_string, "b").Text(), "x");
  EXPECT_EQ(First(from_string, "i").Text(), "y");
  EXPECT_FALSE(First(from_pointer, "i").IsValid());
  EXPECT_EQ(First(from_c_text, "i").Text(), "y");
  EXPECT_EQ(from_pointer.Source(), "<b id=1>x</b>");

  std::vector<std::string> tags;
  from_string.FindByTag([&tags](std::string_view tag) {
    tags.emplace_back(tag);
    return false;
  });
  EXPECT_EQ(tags, (std::vector<std::string>{"", "", "", "<b id=1>", "<i>"}));
}

// A shared text is parsed in place while nothing of it is blanked and copied once a range must
// be; either way the caller's text is never written, and the document keeps the bytes its tree
// points into after the caller has let go of them.
TEST(DocumentTest, ASharedTextIsParsedInPlaceUntilARangeIsBlanked) {
  struct Row {
    std::string name;
    std::string html;
    bool in_place;
  } rows[] = {
      {"flat", "<p id=a>x</p><i>tail</i>", true},
      {"too deep", Repeat("<div>", 1000) + Repeat("</div>", 1000) + "<i>tail</i>", false},
      {"too wide", "<p" + Repeat(" a", 1001) + "><i>tail</i>", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string given = row.html + "<b>past the length</b>";
    auto text = std::make_shared<const std::string>(given);
    CDocument parsed;
    parsed.Parse(text, row.html.size());
    EXPECT_EQ(parsed.Source().data() == text->data(), row.in_place);
    EXPECT_EQ(*text, given);
    const std::weak_ptr<const std::string> watch = text;
    text.reset();
    EXPECT_EQ(watch.expired(), !row.in_place);  // a copy needs the text no more

    const CDocument document(std::move(parsed));
    EXPECT_EQ(document.Source().size(), row.html.size());
    EXPECT_FALSE(First(document, "b").IsValid());
    const CNode i = First(document, "i");
    EXPECT_EQ(i.Text(), "tail");
    EXPECT_EQ(CNode::SourceText(document.Source(), i), "<i>tail</i>");
  }

  CDocument document;
  document.Parse(std::make_shared<const std::string>("<p>x</p>"), 100);  // longer than the text
  EXPECT_EQ(document.Source(), "<p>x</p>");
  document.Parse(std::shared_ptr<const std::string>(), 8);
  EXPECT_EQ(document.Source(), "");
  EXPECT_EQ(document.Root().Tag(), "html");
}

// The pointer may point into the document's own source: it is read before the old tree goes.
TEST(DocumentTest, ParsingPartOfItsOwnSource) {
  CDocument document;
  document.Parse("<p>x</p><i>y</i>");
  document.Parse(document.Source().data(), 8);
  EXPECT_EQ(document.Source(), "<p>x</p>");
  EXPECT_EQ(First(document, "p").Text(), "x");
  EXPECT_FALSE(First(document, "i").IsValid());
}

TEST(DocumentTest, FindByTagAndFindComments) {
  CDocument document;
  document.Parse("<!--before--><html><body><!--a--><input type=text><p><!--b--></p>");
  CSelection inputs = document.FindByTag(
      [](std::string_view tag) { return tag.find("type=text") != std::string_view::npos; });
  EXPECT_EQ(Describe(inputs), (std::vector<std::string>{"input"}));
  EXPECT_EQ(Describe(document.FindComments()), (std::vector<std::string>{"#comment", "#comment"}));
  EXPECT_THROW(document.FindByTag(nullptr), std::bad_function_call);
}

// Pages that stop the installed gumbo on one of its assertions (they reach close_current_cell,
// node_qualified_tag_is and handle_in_table) parse. Most do so once their svg or math elements
// of table or select names are blanked (none exists in svg or math); the one that still stops
// gumbo is parsed again without its svg and math markup. Every block a stopped parse took is
// given back.
TEST(DocumentTest, PagesThatStopGumboParse) {
  const std::pair<const char*, bool> rows[] = {
      {"<table><svg><td><title><select></table>", true},
      {"<table><th><svg><select><foreignObject><table></table><td>", true},
      {"<math><tbody><annotation-xml encoding=text/html><table><table><![CDATA[x]]>x", true},
      {"<table><td><svg><select><title><table><table>", true},
      {"<table><svg><title/g><![CDATA[x]]>a", false},
      {"<table><svg><select><title><select><table>", true},
      {"<table><td><svg><select><desc><select><td>", true},
      {"<table><math><select><mi><select><caption>", true},
      {"<table><td><svg><style><![CDATA[x]]></style></svg>a", true},
      {"<table><caption><svg><![CDATA[x]]>a", true},
      {"<table><td><svg><foreignObject><select><table>", true},
      {"<svg><g><![CDATA[x]]></g><title>t</title></svg>", true},
  };
  CountingAllocator counter;
  for (const auto& [html, keeps_foreign] : rows) {
    SCOPED_TRACE(html);
    {
      CDocument document(counter.Options());
      const std::string page = std::string("<input name=before>") + html;
      document.Parse(page);
      EXPECT_EQ(document.Source().size(), page.size());
      EXPECT_TRUE(First(document, "input").IsValid());
      const bool foreign = First(document, "svg").IsValid() || First(document, "math").IsValid();
      EXPECT_EQ(foreign, keeps_foreign);
      EXPECT_GT(counter.live, 0);
    }
    EXPECT_EQ(counter.live, 0);
  }
}

// The arena takes chunks and large blocks from the options' allocator: the short page takes
// one chunk and one large block, the long one (the short one's markup repeated) more than 20,
// most of them in the middle of the parse.
TEST(DocumentTest, EachFailedAllocationOfAParseEndsInOutOfMemory) {
  const std::string markup =
      "<table><tr><td><b>x<p>y</b><i a=1 b=2>z<svg><g/></svg><!--c--><select><option>o</select>";
  const std::string short_page = "<!DOCTYPE html><title>t</title>" + markup;
  const std::string long_page = short_page + Repeat("</table>" + markup, 400);
  for (const std::string& page : {short_page, long_page}) {
    CountingAllocator counter;
    {
      CDocument document(counter.Options());
      document.Parse(page);
    }
    const long allocations = counter.calls;
    if (page == long_page) {
      ASSERT_GT(allocations, 20);
    }
    for (long n = 1; n <= allocations; ++n) {
      SCOPED_TRACE(n);
      CountingAllocator failing;
      failing.fail_at = n;
      CDocument document(failing.Options());
      EXPECT_EQ(ErrorOf([&] { document.Parse(page); }), "HTML parsing failed (OOM)");
      EXPECT_EQ(failing.live, 0);
    }
  }
}

TEST(DocumentTest, EveryBlockOfTheTreeIsFreed) {
  CountingAllocator counter;
  {
    CDocument document(counter.Options());
    document.Parse("<p>a<p>b");
    long after_first = counter.live;
    EXPECT_GT(after_first, 0);
    document.Parse(Repeat("<div>", 1000) + "x" + Repeat("</div>", 1000));
    EXPECT_GT(counter.live, after_first);
    document.Reset();
    EXPECT_EQ(counter.live, 0);

    document.Parse("<p>again");
    CDocument moved(std::move(document));
    CDocument assigned;
    assigned = std::move(moved);
    EXPECT_GT(counter.live, 0);
    EXPECT_EQ(assigned.Root().Text(), "again");
  }
  EXPECT_EQ(counter.live, 0);
}

}  // namespace
}  // namespace GumboQuery
