/*
 * Checks that template building puts the placeholder into the given spans of a page text, or
 * reports the expected error. Each case holds a page text, the spans and one expected string. The
 * runner calls the builder on a copy, then compares either the built text or the error with that
 * string. After a success it also parses both texts and compares their nodes, as a template must
 * still match the page it came from.
 */
#include "tools/template_generator/template_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/placeholder_guid.h"
#include "testing/web_analysis/error_of.h"
#include "tools/template_generator/html.h"
#include "tools/template_generator/node_equality.h"
#include "tools/template_generator/source_walk.h"

namespace web_analysis {
namespace classification {
namespace {

using GumboQuery::CNode;
using web_testing::ErrorOf;

const std::string kGuid(PlaceholderGuid());

// The span of `part` (its first occurrence) in `text`.
Position SpanOf(const std::string& text, const std::string& part, bool quoted) {
  // The end is exclusive: "x.html" with its quotes starts at 8 in the link text and gives 8 to 16.
  const size_t start = text.find(part);
  EXPECT_NE(start, std::string::npos) << part;
  return {start, start + part.size(), quoted};
}

// The span the node comparison gives a page's first text node: it stops one byte after the
// first character that a character reference decoded.
Position FirstTextSpan(const std::string& text) {
  const Html page(0, text);
  for (const CNode& node : page.nodes) {
    if (node.Type() == CNode::NODE_TEXT) return {node.ContentStart(), TextSourceEnd(node), false};
  }
  // Reached only when the page has no text node; the failure is recorded and an empty span
  // returned.
  ADD_FAILURE() << text;
  return {};
}

std::string Repeated(const std::string& part, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += part;
  return text;
}

struct BuildCase {
  std::string name;
  std::string text;
  std::vector<Position> positions;
  std::string result;  // the template text, or the error text
};

TEST(TemplateTextTest, BuildsTheTemplateOrSaysWhyNot) {
  const std::string link = "<a href=\"x.html\" title=\"t\">hello</a>";
  const std::string entity = "<p>ab&amp;cd</p><p>same</p>";
  const std::string entities = "<p>a" + Repeated("&amp;", 3) + "</p>";
  // n references take n + 1 attempts: the last replaces the "mp;" the one before left.
  const std::string mostEntities = "<p>a" + Repeated("&amp;", 99) + "</p>";
  // One reference more than the case above: 100 references would take 101 attempts, and 100 is the
  // limit.
  const std::string tooMany = "<p>a" + Repeated("&amp;", 100) + "</p>";
  // The span 3 to 11 used below covers <b>x</b> with its tags, so the replacement removes an
  // element.
  const std::string bold = "<p><b>x</b></p>";
  // The span 9 to 12 used below covers only the opening quote and ab, so the rest of the value
  // stays behind.
  const std::string title = "<a title=\"ab&amp;cd\">x</a>";
  const std::vector<BuildCase> cases = {
      {"whole value and text",
       link,
       {SpanOf(link, "\"x.html\"", true), SpanOf(link, "hello", false)},
       "<a href=\"" + kGuid + "\" title=\"t\">" + kGuid + "</a>"},
      {"no spans", link, {}, link},
      {"a span stopping at a character reference",
       entity,
       {FirstTextSpan(entity)},
       "<p>" + kGuid + "</p><p>same</p>"},
      {"one attempt per reference", entities, {FirstTextSpan(entities)}, "<p>" + kGuid + "</p>"},
      {"100 attempts", mostEntities, {FirstTextSpan(mostEntities)}, "<p>" + kGuid + "</p>"},
      {"tags replaced",
       bold,
       {{3, 11, false}},
       "Different tags after positions replace. [Value:3:11]"},
      {"nothing left to fix",
       title,
       {{9, 12, true}},
       "Different attributes after replace positions. [Attribute:9:12]"},
      {"101 attempts needed",
       tooMany,
       {FirstTextSpan(tooMany)},
       "Cannot build template: too many special symbols"},
  };
  for (const BuildCase& c : cases) {
    // The builder changes its text argument in place, so it gets a copy and c.text stays available
    // as the reference page.
    std::string text = c.text;
    std::string result;
    const std::string error = ErrorOf([&] { result = BuildTemplateText(text, c.positions); });
    // A case that wrongly succeeds or wrongly throws fails too, because its outcome is then
    // compared with the string meant for the other.
    if (error == "no error") {
      EXPECT_EQ(result, c.result) << c.name;
      EXPECT_EQ(text, result) << c.name;
      const Html reference(0, c.text);
      const Html built(1, result);
      // The two pages differ where the placeholder stands, so the comparison has to accept it in
      // place of the original value.
      EXPECT_TRUE(NodeListsEqual(reference.nodes, built.nodes)) << c.name;
    } else {
      EXPECT_EQ(error, c.result) << c.name;
    }
  }
}

TEST(TemplateTextTest, SpanBeyondTheTextThrowsOutOfRange) {
  // The text has 8 bytes, so a span starting at 50 lies wholly outside it.
  std::string text = "<p>a</p>";
  EXPECT_THROW(BuildTemplateText(text, {{50, 52, false}}), std::out_of_range);
}

}  // namespace
}  // namespace classification
}  // namespace web_analysis
