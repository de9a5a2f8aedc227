#include "gumbo_query/document.h"

#include <gtest/gtest.h>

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

using testing_support::Describe;
using testing_support::ErrorOf;
using testing_support::First;
using testing_support::Repeat;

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

TEST(DocumentTest, MoreThanAThousandParseErrorsFail) {
  // Every stray end tag is one parse error.
  const std::string head = "<!DOCTYPE html><html><head></head><body>";
  CDocument document;
  document.Parse(head + Repeat("</x>", 1000) + "</body></html>");
  EXPECT_EQ(document.Root().Tag(), "html");
  EXPECT_EQ(ErrorOf([&] { document.Parse(head + Repeat("</x>", 1001) + "</body></html>"); }),
            "HTML parsing failed (max errors reached)");
  EXPECT_EQ(ErrorOf([&] { document.Parse(head + Repeat("</x>", 50000)); }),
            "HTML parsing failed (max errors reached)");
}

// A page that parses, or one that is refused before gumbo parses it.
struct ParseRow {
  std::string name;
  std::string html;
  bool parses;
};

void ExpectParsedOrRefused(const std::vector<ParseRow>& rows) {
  for (const ParseRow& row : rows) {
    SCOPED_TRACE(row.name);
    CDocument document;
    if (row.parses) {
      EXPECT_NO_THROW(document.Parse(row.html));
    } else {
      EXPECT_EQ(ErrorOf([&] { document.Parse(row.html); }),
                "HTML parsing failed (max errors reached)");
    }
  }
}

TEST(DocumentTest, NestingBeyondTheCapIsRefusedBeforeParsing) {
  ExpectParsedOrRefused({
      {"1000 nested divs", Repeat("<div>", 1000) + Repeat("</div>", 1000), true},
      {"1100 nested divs", Repeat("<div>", 1100) + Repeat("</div>", 1100), false},
      {"100000 nested divs", Repeat("<div>", 100000), false},
      {"blocked end tags", Repeat("<span><div></span>", 50000), false},
      {"deep and long", Repeat("<div>", 1000) + Repeat("<i></i>", 300000), false},
      {"long and flat", Repeat("<div><i></i></div>", 100000), true},
      {"textarea below foreignObject",
       "<svg><foreignObject>" + Repeat("<div><textarea></div></textarea>", 5000), false},
      {"textarea end tag with a longer name",
       Repeat("<div><textarea></textareax></div></textarea>", 30000), false},
      {"script double-escaped", Repeat("<div><script><!--<script></script></div></script>", 100000),
       false},
      {"cdata in svg", "<svg>" + Repeat("<g><![CDATA[></g>]]>", 5000), false},
      {"a tag of 1000 attributes", "<p" + Repeat(" a", 1000) + ">", true},
      {"a tag of 1001 attributes", "<p" + Repeat(" a", 1001) + ">", false},
      {"2000 sequential forms", Repeat("<form><p>item<input></form>", 2000), true},
      {"2000 forms each left open by a div", Repeat("<form><div></form>", 2000), false},
  });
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

TEST(DocumentTest, FindByTagAndFindComments) {
  CDocument document;
  document.Parse("<!--before--><html><body><!--a--><input type=text><p><!--b--></p>");
  CSelection inputs = document.FindByTag(
      [](std::string_view tag) { return tag.find("type=text") != std::string_view::npos; });
  EXPECT_EQ(Describe(inputs), (std::vector<std::string>{"input"}));
  EXPECT_EQ(Describe(document.FindComments()), (std::vector<std::string>{"#comment", "#comment"}));
  EXPECT_THROW(document.FindByTag(nullptr), std::bad_function_call);
}

// Counts the blocks that gumbo holds through the options' allocator, and fails the allocation
// numbered `fail_at` (from 1) when it is set.
struct CountingAllocator {
  static void* Allocate(void* self, size_t size) {
    auto* allocator = static_cast<CountingAllocator*>(self);
    if (++allocator->calls == allocator->fail_at) return nullptr;
    ++allocator->live;
    return std::malloc(size);
  }
  static void Deallocate(void* self, void* block) {
    if (block != nullptr) --static_cast<CountingAllocator*>(self)->live;
    std::free(block);
  }
  GumboOptions Options() {
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = &Allocate;
    options.deallocator = &Deallocate;
    options.userdata = this;
    return options;
  }
  long live = 0;
  long calls = 0;
  long fail_at = 0;
};

// Pages that stop the installed gumbo on one of its assertions (the first four reach
// close_current_cell, node_qualified_tag_is and handle_in_table) end in the refusal, with every
// block gumbo took given back; the neighbouring pages parse.
TEST(DocumentTest, PagesThatStopGumboAreRefusedAndLeakNothing) {
  const std::pair<const char*, bool> rows[] = {
      {"<table><svg><td><title><select></table>", false},
      {"<table><th><svg><select><foreignObject><table></table><td>", false},
      {"<math><tbody><annotation-xml encoding=text/html><table><table><![CDATA[x]]>x", false},
      {"<table><td><svg><select><title><table><table>", false},
      {"<table><svg><title/g><![CDATA[x]]>a", false},
      {"<table><svg><select><title><select><table>", false},
      {"<table><td><svg><select><desc><select><td>", false},
      {"<table><math><select><mi><select><caption>", false},
      {"<table><td><svg><style><![CDATA[x]]></style></svg>a", true},
      {"<table><caption><svg><![CDATA[x]]>a", true},
      {"<table><td><svg><foreignObject><select><table>", true},
      {"<svg><g><![CDATA[x]]></g><title>t</title></svg>", true},
  };
  CountingAllocator counter;
  for (const auto& [html, parses] : rows) {
    SCOPED_TRACE(html);
    {
      CDocument document(counter.Options());
      EXPECT_EQ(ErrorOf([&] { document.Parse(html); }),
                parses ? "" : "HTML parsing failed (max errors reached)");
      if (!parses) {
        EXPECT_EQ(counter.live, 0);
        EXPECT_EQ(ErrorOf([&] { document.Root(); }), "document not initialized");
        document.Parse("<p>after</p>");  // the document and the thread carry on
        EXPECT_EQ(First(document, "p").Text(), "after");
      }
    }
    EXPECT_EQ(counter.live, 0);
  }
}

TEST(DocumentTest, EachFailedAllocationOfAParseEndsInOutOfMemory) {
  const std::string page =
      "<!DOCTYPE html><title>t</title><table><tr><td><b>x<p>y</b><i a=1 b=2>z"
      "<svg><g/></svg><!--c--><select><option>o</select>";
  CountingAllocator counter;
  {
    CDocument document(counter.Options());
    document.Parse(page);
  }
  const long allocations = counter.calls;
  ASSERT_GT(allocations, 20);
  for (long n = 1; n <= allocations; ++n) {
    SCOPED_TRACE(n);
    CountingAllocator failing;
    failing.fail_at = n;
    CDocument document(failing.Options());
    EXPECT_EQ(ErrorOf([&] { document.Parse(page); }), "HTML parsing failed (OOM)");
    EXPECT_EQ(failing.live, 0);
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
