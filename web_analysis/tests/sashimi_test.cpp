/*
 * Checks the two texts MakeSashimi writes for a parsed document: a sequence of opening and closing
 * marks joined by "|", once without attributes (lite) and once with attribute names appended to
 * the opening marks (full). Small pages are compared with spelled-out strings, while random and
 * very large ones are compared with ReferenceSashimi run on the same document. The document has to
 * be parsed first, since an unparsed one is an error.
 */
#include "web_analysis/sashimi.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/sha256.h"
#include "gumbo_query/document.h"
#include "testing/web_analysis/sashimi_reference.h"
#include "utils/hex.h"
#include "web_analysis/classification/tests/test_support.h"

namespace web_analysis {
namespace {

using GumboQuery::CDocument;
using testing_support::ErrorOf;
using testing_support::Repeat;

// Returns lite first and full second. The strings own their text, so they outlive the local
// document.
std::pair<std::string, std::string> SashimiOf(const std::string& html) {
  CDocument document;
  document.Parse(html);
  return MakeSashimi(document);
}

TEST(SashimiTest, EmptyPage) {
  auto [lite, full] = SashimiOf("");
  // The parser supplies html, head and body even for empty input. The eight marks have 34
  // characters and the seven separators bring the length to 41.
  EXPECT_EQ(lite, "doc|html|head|/head|body|/body|/html|/doc");
  EXPECT_EQ(full, lite);
  EXPECT_EQ(lite.size(), 41u);
  Sha256::DigestBytes digest = Sha256::Digest(full);
  EXPECT_EQ(utils::ToHex(digest.data(), digest.size()),
            "eadd1c45273b3dcf414c06395c8e20e9877f4a34475f712c2e59b0a7d492109a");
}

TEST(SashimiTest, MarksElementsCommentsAndAttributeNames) {
  auto [lite, full] = SashimiOf(
      "<html lang=en><body class=b><!-- note --><div id=d class=c>some <b>text</b></div>"
      "</body></html>");
  EXPECT_EQ(full,
            "doc|html:lang|head|/head|body:class|comment|/comment|div:id:class|b|/b|/div|/body|"
            "/html|/doc");
  EXPECT_EQ(lite, "doc|html|head|/head|body|comment|/comment|div|b|/b|/div|/body|/html|/doc");
}

TEST(SashimiTest, UnknownTagsCommentsOutsideTheRootAndTemplates) {
  // An unknown tag has no name in the text, so its opening mark is just ":a" and its closing mark
  // just "/".
  EXPECT_EQ(SashimiOf("<x-y a=1>t</x-y>").second, "doc|html|head|/head|body|:a|/|/body|/html|/doc");
  // Comments outside the html element leave no mark, and a template leaves none for itself or for
  // its content.
  EXPECT_EQ(SashimiOf("<!--before--><html><body><template><p>x</p><!--in--></template>"
                      "</body></html><!--after-->")
                .first,
            "doc|html|head|/head|body|/body|/html|/doc");
}

// Two pages, and whether their lite and full texts are expected to be equal.
struct Change {
  const char* what;
  std::string a;
  std::string b;
  bool lite_same;
  bool full_same;
};

// Text and attribute values are in neither result, attribute names are in the full one only, and
// elements and comments are in both. A change that alters the lite text therefore alters the full
// text too.
TEST(SashimiTest, WhatChangesWhichText) {
  const std::string base = "<div id=a class=x>text <i title=t>more</i></div>";
  const std::vector<Change> changes = {
      {"a text", base, "<div id=a class=x>other <i title=t>words</i></div>", true, true},
      {"an attribute value", base, "<div id=b class=y>text <i title=u>more</i></div>", true, true},
      {"an attribute renamed", base, "<div id=a klass=x>text <i title=t>more</i></div>", true,
       false},
      {"an attribute added", base, "<div id=a class=x>text <i title=t lang=en>more</i></div>", true,
       false},
      {"an attribute removed", base, "<div id=a>text <i title=t>more</i></div>", true, false},
      {"an element added", base, "<div id=a class=x>text <i title=t>more</i><br></div>", false,
       false},
      {"a comment added", base, "<div id=a class=x>text <!--c--><i title=t>more</i></div>", false,
       false},
  };
  for (const Change& change : changes) {
    auto a = SashimiOf(change.a);
    auto b = SashimiOf(change.b);
    EXPECT_EQ(a.first == b.first, change.lite_same) << change.what;
    EXPECT_EQ(a.second == b.second, change.full_same) << change.what;
  }
}

// The walk over the raw tree spells the texts of the walk through the handles, on random pages
// (every eighth of fourteen joined ones).
TEST(SashimiTest, SameTextsAsTheWalkThroughHandles) {
  // The fixed seed makes the engine yield the same numbers on each run, so a failing page can be
  // met again.
  std::mt19937 random(11);
  for (int n = 0; n < 400; ++n) {
    std::string page = testing_support::RandomPage(random);
    for (int more = n % 8 == 7 ? 13 : 0; more > 0; --more) {
      // The end tags close a table or svg the previous page may have left open, so that the next
      // page is not parsed inside it.
      page += "</table></svg>" + testing_support::RandomPage(random);
    }
    CDocument document;
    document.Parse(page);
    EXPECT_EQ(MakeSashimi(document), web_testing::ReferenceSashimi(document)) << page;
  }
}

// The texts grow past their first buffer by marks, long attribute names and many elements
// alike, with every mark kept whole at each growth.
TEST(SashimiTest, SameTextsAsTheWalkThroughHandlesWhenTheTextsGrow) {
  // The long attribute names enlarge the full text only, so the two texts outgrow their buffers at
  // different moments. The last page puts a 4,000-letter name after 4,093 short marks, so a single
  // append is far larger than those before it.
  const std::vector<std::string> pages = {
      Repeat("<annotation-xml><foreignObject></foreignObject></annotation-xml>", 3000),
      "<p " + std::string(100000, 'a') + "=1 b>x</p>" + Repeat("<i c d>", 5000),
      Repeat("<blockquote><!--c--><x-unknown-tag q></x-unknown-tag></blockquote>", 700),
      Repeat("<b>", 4093) + "<p " + std::string(4000, 'z') + ">",
  };
  for (const std::string& page : pages) {
    CDocument document;
    document.Parse(page);
    // Prints the size on failure because the pages themselves run to many thousands of bytes.
    EXPECT_EQ(MakeSashimi(document), web_testing::ReferenceSashimi(document)) << page.size();
  }
}

TEST(SashimiTest, UnparsedDocumentFails) {
  CDocument document;
  EXPECT_EQ(ErrorOf([&] { MakeSashimi(document); }), "document not initialized");
}

// A page nesting 1,000 levels is flattened as deep as the document keeps; the walk over it
// fits in 32 KiB.
TEST(SashimiTest, DeepPageOnASmallStack) {
  // How many of the 1,000 divs still appear nested in the texts; the limit is taken from the
  // document's own constants so that the test follows them.
  const int kept = static_cast<int>(CDocument::kMaxNestingDepth - CDocument::kLimits.reserve - 2);
  CDocument document;
  document.Parse(Repeat("<div>", 1000) + "x" + Repeat("</div>", 1000));
  std::pair<std::string, std::string> texts;
  // Only the walk runs on the small stack. Parsing and comparing stay outside, and the result is
  // assigned to a variable that outlives the call.
  testing_support::RunOnStack(32 * 1024, [&] { texts = MakeSashimi(document); });
  EXPECT_EQ(texts.first, "doc|html|head|/head|body" + Repeat("|div", kept) + Repeat("|/div", kept) +
                             "|/body|/html|/doc");
  EXPECT_EQ(texts.second, texts.first);
}

}  // namespace
}  // namespace web_analysis
