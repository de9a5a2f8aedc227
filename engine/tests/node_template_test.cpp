/*
 * Checks templates built from HTML or from stored template records, and their comparison with
 * pages. A template holds a structure digest, a content digest and a map of variables, which are
 * the nodes whose text or attributes may differ from page to page. Placeholders in the template's
 * HTML create those variables. Converting a template to its stored form and back must keep all
 * three parts, since a matcher may work from either form.
 */
#include "engine/node_template.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/placeholder_guid.h"
#include "gumbo_query/document.h"
#include "gumbo_query/selection.h"
#include "testing/web_analysis/error_of.h"
#include "utils/hex.h"
#include "web_analysis/classification/node_list.h"

namespace phishing {
namespace analysis {
namespace {

using GumboQuery::CDocument;
using GumboQuery::CNode;
using web_testing::ErrorOf;

// Text that marks a varying place in template HTML; filling a page with it instead of a word turns
// the page into a template.
const std::string kGuid(web_analysis::classification::PlaceholderGuid());

std::string Hex(const Digest& digest) { return utils::ToHex(digest.data(), digest.size()); }

// Replaces every "@" of the text by `fill`.
std::string Fill(const std::string& text, const std::string& fill) {
  std::string out;
  for (char c : text) {
    if (c == '@') {
      out += fill;
    } else {
      out += c;
    }
  }
  return out;
}

// A login page: the greeting text and the hidden token's value vary ("@").
const std::string kLoginPage =
    "<html lang=\"en\">\n"
    "<head><title>Sign in</title></head>\n"
    "<body>\n"
    "<form action=\"/login\" method=\"post\">\n"
    "<p>Hello, @</p>\n"
    "<p>Enter your\npassword</p>\n"
    "<input type=\"hidden\" name=\"token\" value=\"@\">\n"
    "<input type=\"password\" name=\"pass\">\n"
    "</form>\n"
    "</body>\n"
    "</html>\n";

// The same page with one edit: `from` replaced by `to`.
std::string Edited(const std::string& from, const std::string& to) {
  // Starts from a page that matches the login template, so the edit is the one thing that can
  // change the answer.
  std::string page = Fill(kLoginPage, "Alice");
  const size_t at = page.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  // Changes the first occurrence only. A text that is not found is reported above, and replace
  // then throws std::out_of_range for the position npos, so a mistyped edit cannot pass as an
  // unchanged page.
  return page.replace(at, from.size(), to);
}

NodeTemplate LoginTemplate() { return NodeTemplate::FromHtml(Fill(kLoginPage, kGuid)); }

TEST(NodeTemplateTest, DigestsOfATitleHaveFixedValues) {
  const NodeTemplate title = NodeTemplate::FromHtml("<title>x</title>");
  // Fixed values pin the digest format: a change in how nodes are written out would leave stored
  // templates without a match, even if fresh templates and pages still agreed with each other.
  EXPECT_EQ(Hex(title.GetStructureHash()),
            "f079a4622723da3a9054d7e060da51df866724d80666e80f5b0e6f50db292346");
  EXPECT_EQ(Hex(title.GetContentHash()),
            "cea35739e949f25b938628f46cecee17d5b1e05b0cf96bd56487e2a2aabf6084");
  EXPECT_TRUE(title.GetVariables().empty());
  EXPECT_TRUE(title.MatchHtml("<title>x</title>"));
  EXPECT_FALSE(title.MatchHtml("<title>y</title>"));
}

TEST(NodeTemplateTest, PlaceholdersMakeOneTextAndOneAttributeVariable) {
  const NodeTemplate login = LoginTemplate();
  ASSERT_EQ(login.GetVariables().size(), 2u);
  // The map is ordered by node index, and the greeting stands before the hidden input in the page,
  // so the first entry is the text and the last one the input.
  const NodeTemplate::Variable& text = login.GetVariables().begin()->second;
  const NodeTemplate::Variable& input = login.GetVariables().rbegin()->second;
  EXPECT_FALSE(text.HasAttributes());
  EXPECT_TRUE(input.HasAttributes());
  // Names just the attribute that holds the placeholder; type and name of the input stay fixed.
  EXPECT_EQ(input.GetAttributeNames(), std::set<std::string>{"value"});
  EXPECT_EQ(login.GetVariables().begin()->first, text.GetIndex());

  const NodeTemplate again = NodeTemplate::FromTemplateInfo(login.ToTemplateInfo("login"));
  EXPECT_EQ(again.GetStructureHash(), login.GetStructureHash());
  EXPECT_EQ(again.GetContentHash(), login.GetContentHash());
  EXPECT_EQ(again.GetVariables(), login.GetVariables());

  const compiler::TemplateInfo info = login.ToTemplateInfo("login");
  EXPECT_EQ(info.name, "login");
  ASSERT_EQ(info.values.size(), 2u);
  // The kind of a stored entry lies in its digest: a text variable has none and lists no names,
  // while an attribute variable carries the digest of its attributes and the names of the varying
  // ones.
  EXPECT_LT(info.values[0].index, info.values[1].index);
  EXPECT_FALSE(info.values[0].digest.has_value());
  EXPECT_TRUE(info.values[0].texts.empty());
  EXPECT_EQ(info.values[1].digest, input.GetAttributesHash());
  EXPECT_EQ(info.values[1].texts, std::vector<std::string>{"value"});
}

TEST(NodeTemplateTest, PagesAgainstTheLoginTemplate) {
  struct Case {
    const char* difference;
    std::string page;
    bool match;
  };
  // Differences are forgiven at the varying places, in blanks around lines, in wfd- attributes and
  // in the attributes of the html element. In the second case both texts come down to the lines
  // "Enter your" and "password". A varying attribute may change its value but must be there, and
  // its element may not gain other attributes.
  const Case cases[] = {
      {"each placeholder replaced by a word", Fill(kLoginPage, "Alice"), true},
      {"blanks at line ends, blank lines in a fixed text",
       Edited("Enter your\npassword", "Enter your  \t\n\n \n  password  "), true},
      {"one word of a fixed text", Edited("Enter your", "Enter our"), false},
      {"the varying attribute missing", Edited(" value=\"Alice\"", ""), false},
      {"one more attribute on the varying element",
       Edited("name=\"token\"", "name=\"token\" id=\"t\""), false},
      {"other attributes on the html element",
       Edited("<html lang=\"en\">", "<html lang=\"de\" class=\"x\">"), true},
      {"a wfd- attribute on a fixed element", Edited("<form ", "<form wfd-id=\"3\" "), true},
      {"a wfd- attribute on the varying element",
       Edited("<input type=\"hidden\"", "<input wfd-x type=\"hidden\""), true},
      {"one more element", Edited("</form>", "<br></form>"), false},
      {"a changed value of a fixed attribute", Edited("/login", "/steal"), false},
  };
  const NodeTemplate login = LoginTemplate();
  for (const Case& c : cases) {
    EXPECT_EQ(login.MatchHtml(c.page), c.match) << c.difference;
  }
}

TEST(NodeTemplateTest, TextsWithoutWrittenNodesAreRefused) {
  // An HTML parser adds html, head and body even to empty input, so a tree with nodes proves
  // nothing; without the refusal such a template would fit other empty pages.
  for (const char* html : {"", " \t\r\n \n", "<!-- only a comment -->", "\n<!--a-->\n<!--b-->"}) {
    EXPECT_EQ(ErrorOf([&] { NodeTemplate::FromHtml(html); }), "Empty template") << html;
  }
  // The three implied elements are accepted once one of them is written.
  EXPECT_TRUE(NodeTemplate::FromHtml("<html></html>").MatchHtml("<body></body>"));
  // Parse errors of any number fail no parse: stray end tags before any element are dropped,
  // and leave no written node.
  std::string strays;
  for (int i = 0; i < 1001; ++i) strays += "</p>";
  EXPECT_EQ(ErrorOf([&] { NodeTemplate::FromHtml(strays); }), "Empty template");
}

TEST(NodeTemplateTest, NodesOtherThanElementsAndTextsAreIncorrect) {
  CDocument document;
  document.Parse("<p>a</p><!--c-->");
  // Comments are neither elements nor texts, which makes one a handy node for the error path. The
  // index 2 is arbitrary and must come back in the message.
  const CNode comment = document.FindComments().NodeAt(0);
  const NodeTemplate login = LoginTemplate();
  std::vector<std::string> records;
  NodeTemplate::Variables variables;
  EXPECT_EQ(ErrorOf([&] { login.CheckNode(2, comment, records); }), "Incorrect node: 2");
  EXPECT_EQ(ErrorOf([&] { NodeTemplate::AddNode(2, comment, records, variables); }),
            "Incorrect node: 2");
  // Both calls have to fail before they write anything, or the output would keep a partial record.
  EXPECT_TRUE(records.empty());
  EXPECT_TRUE(variables.empty());
}

TEST(NodeTemplateTest, RuleFileEntries) {
  const NodeTemplate login = LoginTemplate();
  const compiler::TemplateInfo info = login.ToTemplateInfo("login");
  const uint32_t textIndex = info.values[0].index;
  const uint32_t inputIndex = info.values[1].index;
  const std::string page = Fill(kLoginPage, "Bob");

  // Of two entries with one index the first counts, whichever kind it is.
  compiler::TemplateInfo doubled = info;
  // Both extra entries go to the end and swap the kinds: a text entry at the input's index and an
  // attribute entry at the text's index. If the later one won, the variables would differ from
  // those of the login template.
  doubled.values.push_back({inputIndex, std::nullopt, {}});
  doubled.values.push_back({textIndex, info.values[1].digest, {"value"}});
  const NodeTemplate first = NodeTemplate::FromTemplateInfo(doubled);
  EXPECT_EQ(first.GetVariables(), login.GetVariables());
  EXPECT_TRUE(first.MatchHtml(page));

  compiler::TemplateInfo reversed = info;
  // Put in front this time, so the entry without a digest wins over the real one and the input
  // loses its attributes.
  reversed.values.insert(reversed.values.begin(), {inputIndex, std::nullopt, {}});
  EXPECT_FALSE(
      NodeTemplate::FromTemplateInfo(reversed).GetVariables().at(inputIndex).HasAttributes());

  // An entry at the html element's index is not looked at: the element keeps its record.
  std::vector<CNode> nodes;
  // Parsed just to prove that index 0 is the html element, which the entry below relies on.
  const auto document = web_analysis::classification::ParseHtmlNodes(page, true, nodes);
  ASSERT_EQ(nodes.at(0).Tag(), "html");
  compiler::TemplateInfo onRoot = info;
  onRoot.values.push_back({0, std::nullopt, {}});
  EXPECT_TRUE(NodeTemplate::FromTemplateInfo(onRoot).MatchHtml(page));

  // Repeated attribute names collapse.
  compiler::TemplateInfo repeated = info;
  // Names are kept as a set, so "value" given twice is the same as given once and the attribute
  // digest still fits.
  repeated.values[1].texts = {"value", "value"};
  EXPECT_TRUE(NodeTemplate::FromTemplateInfo(repeated).MatchHtml(page));

  // An element entry without attribute digest has nothing to compare: no match.
  compiler::TemplateInfo bare = info;
  // Without digest and names the entry reads like that of a text, but the node at its index is an
  // element. The reversed template ends in the same state by way of its first entry, so neither
  // matches a page that the full template accepts.
  bare.values[1].digest.reset();
  bare.values[1].texts.clear();
  EXPECT_FALSE(NodeTemplate::FromTemplateInfo(bare).MatchHtml(page));
  EXPECT_FALSE(NodeTemplate::FromTemplateInfo(reversed).MatchHtml(page));
}

}  // namespace
}  // namespace analysis
}  // namespace phishing
