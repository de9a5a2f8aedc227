/*
 * Checks the nesting scan against gumbo itself: markup goes through PlanBlanking, Blanked
 * overwrites the ranges it returns, and GumboDepth parses the result and measures the tree. One
 * side of the tests feeds markup built to nest deeply and requires the blanked text to stay within
 * a cap. The other side requires that ordinary markup gets no ranges, and that forms, links and
 * inputs below deep padding survive. The last tests compare exact bytes for surplus attributes and
 * for the two stricter modes. Each test builds its own markup, so they can run in any order.
 */
#include "gumbo_query/nesting_scan.h"

#include <gtest/gtest.h>
#include <gumbo.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "gumbo_query/tests/test_support.h"
#include "gumbo_query/tree_walk.h"

namespace GumboQuery {
namespace {

using testing_support::Repeat;

// `html` with what the scan finds blanked.
std::string Blanked(std::string html, const ScanLimits& limits, ScanMode mode = ScanMode::kNormal) {
  // The ranges are worked out once from the text as it came in; the loop keeps that plan alive
  // while `html` is being changed.
  for (const ByteRange& range : PlanBlanking(html, limits, mode).ranges) {
    // The replacement is as long as what it replaces, so the offsets of the remaining ranges still
    // hold and the bytes around them keep their positions. A blanked <div> becomes five spaces.
    html.replace(range.offset, range.length, range.length, ' ');
  }
  return html;
}

// Deepest element nesting of the tree gumbo builds for `html` (the html element is 1).
uint64_t GumboDepth(const std::string& html) {
  // Data and size are passed separately, so a zero byte in the markup would not cut it short.
  GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
  // The depth has to be taken before the next call, which frees the whole tree. The options given
  // there must be the ones used for parsing, because they hold the functions that allocate and
  // free the memory.
  const uint64_t deepest = testing_support::TreeDepth(output->root, false);
  gumbo_destroy_output(&kGumboDefaultOptions, output);
  return deepest;
}

// Limits far below the hundreds of repeats in the rows, so that a construction which adds a level
// on each repeat soon passes the cap.
constexpr ScanLimits kSmall{24, 4, 1000};

// Constructions that make gumbo nest deeply while end tags seem to close what they opened;
// blanked with a small cap, none may come out deeper than the cap.
TEST(NestingScanTest, NothingNestsPastTheCap) {
  // The name is an owned string because the rows added further down join theirs from parts at run
  // time; a pointer to such a temporary would dangle.
  struct Row {
    std::string name;
    std::string html;
  };
  // Most rows repeat a pattern whose end tag closes less than it seems to. In <span><div></span>
  // the search for the span stops at the div, which is a special element, so the end tag is
  // ignored and each repeat adds two levels: 800 repeats give 1,600, plus html and body. In
  // <form><div><div></form> the end tag takes the form off the stack of open elements, but the two
  // div stay open, so the next form lands inside them and the tree grows by three levels.
  std::vector<Row> rows = {
      {"adoption, svg, stray end tag and raw-text name",
       "<a><div><g><a><svg></t><style>" + Repeat("<div>", 3000)},
      {"table cell in svg after an adoption",
       "<a><div><g><a><svg></t>" + Repeat("<td><div>", 1500)},
      {"formatting reopened past a marker left by a table",
       Repeat("<table><object><b></table>x", 700)},
      {"adoption with many elements between", Repeat("<b><i><u><s><em><div></b>x", 300)},
      {"anchors across blocks", Repeat("<a><div><a><p>", 700)},
      {"nobr across blocks", Repeat("<nobr><div><nobr><p>", 700)},
      {"plain", Repeat("<div>", 1500)},
      {"end tag blocked by a special element", Repeat("<span><div></span>", 800)},
      {"many end tags blocked", Repeat(Repeat("<span>", 20) + "<div>" + Repeat("</span>", 20), 60)},
      {"form end removes only the form", Repeat("<form><div><div></form>", 600)},
      {"formatting reopened", Repeat("<div><b x=1><b x=2><b x=3></div>x", 300)},
      {"formatting reopened by an image", Repeat("<div><i x=1><i x=2></div><img>", 500)},
      {"li end outside its list", Repeat("<li><ul></li>", 700)},
      {"heading end closes another heading", Repeat("<h1><div><h2></h1>", 700)},
      {"p inside button", Repeat("<p><button>", 700)},
      {"adoption agency", Repeat("<b><div></b>", 700)},
      {"self-closing in html", Repeat("<div/>", 1500)},
      {"svg title is html", "<svg><title>" + Repeat("<div>", 1500)},
      {"svg style is markup", "<svg><style>" + Repeat("<g>", 1500)},
      {"svg breakout", "<svg>" + Repeat("<div/>", 1500)},
      {"math integration point", "<math><mi>" + Repeat("<div/>", 1500)},
      {"quote after a bare equals sign", "<a =\"x>" + Repeat("<div>", 1500) + "\">"},
      {"empty comment", "<!-->" + Repeat("<div>", 1500) + "-->"},
      {"comment closed by --!>", "<!-- --!>" + Repeat("<div>", 1500) + "-->"},
      {"comment closed by --> before a --!>", "<!-- --- -->" + Repeat("<div>", 1500) + "--!>"},
      {"cdata outside foreign content", "<![CDATA[>" + Repeat("<div>", 1500) + "]]>"},
      {"body end tag", Repeat("<div></body></html>", 1500)},
      {"select closed by div end", Repeat("<div><select></div></select>", 700)},
      {"select in a cell closed by a cell", Repeat("<table><td><select><td>", 300)},
      {"select in a cell closed by a table", Repeat("<td><select><table>", 400)},
      {"select in svg", "<svg>" + Repeat("<select><td>", 700)},
      {"svg end tag of another name", "<svg>" + Repeat("<g></x-c>", 1500)},
      {"svg end tag of an unknown name", "<svg>" + Repeat("<x-a><td></x-c>", 700)},
      {"table cells", "<table>" + Repeat("<td><table><td><span>", 400)},
      {"unknown tags", Repeat("<x-a><x-b></x-a>", 700)},
      {"template", Repeat("<template><div>", 700)},
      {"unterminated script in svg", "<svg><script>" + Repeat("<g>", 1500)},
      {"textarea below foreignObject",
       "<svg><foreignObject>" + Repeat("<div><textarea></div></textarea>", 800)},
      {"textarea below math mi", "<math><mi>" + Repeat("<div><textarea></div></textarea>", 800)},
      {"style below svg title", "<svg><title>" + Repeat("<div><style></div></style>", 800)},
      {"escaped script below svg desc",
       "<svg><desc>" + Repeat("<div><script><!--<script></script></div></script>", 800)},
      {"textarea end tag with a longer name",
       Repeat("<div><textarea></textareax></div></textarea>", 800)},
      {"textarea end tag before a tab", Repeat("<textarea></textarea\t><div>", 800)},
      {"script end tag before a slash", Repeat("<script></script/><div>", 800)},
      {"script end tag with a longer name", Repeat("<div><script></scripts></div></script>", 800)},
      {"script double-escaped", Repeat("<div><script><!--<script></script></div></script>", 800)},
      {"script double-escaped by a self-closing tag",
       Repeat("<div><script><!--<script/></script/></div></script>", 800)},
      {"script double escape left by -->",
       Repeat("<div><script><!--<script>--></div></script>", 800)},
      {"script escape", Repeat("<div><script><!--</div>--></script>", 800)},
      {"cdata in svg", "<svg>" + Repeat("<g><![CDATA[></g>]]>", 800)},
      {"cdata in foreignObject",
       "<svg><foreignObject>" + Repeat("<![CDATA[></foreignObject>]]><svg><foreignObject>", 400)},
      {"cdata in math mi", "<math><mi>" + Repeat("<![CDATA[></mi>]]><math><mi>", 400)},
      {"svg mi is no integration point", Repeat("<svg><mi><title><d><b><o><p><b>/", 500)},
      {"foreign end tag with a blank closes nothing",
       Repeat("<svg><d><d><title></title ><t><b><b><b><b><", 300)},
      {"foreign end tag with an attribute closes nothing", "<svg>" + Repeat("<g></g x>", 800)},
      {"svg title below svg mi", "<svg><mi><title>" + Repeat("<div>", 1500)},
      {"math title is no integration point", "<math><title><mi>" + Repeat("<div>", 1500)},
      {"html start tag in svg", "<svg>" + Repeat("<html>", 1500)},
      {"mglyph below math mi stays foreign", Repeat("<math><mi><mglyph><title><x>", 300)},
      {"title below annotation-xml is foreign",
       "<math><annotation-xml><title>" + Repeat("<x>", 1500)},
      {"svg below annotation-xml", Repeat("<math><annotation-xml><svg><title><x>", 300)},
      {"annotation-xml encoding by reference",
       Repeat("<math><annotation-xml encoding=text&sol;html><div>", 500)},
      {"annotation-xml encoding by numeric reference",
       Repeat("<math><annotation-xml encoding='&#x74;ext&#47;html'><div>", 500)},
      {"li below foreignObject", Repeat("<li><svg><foreignObject>", 500)},
      {"li below math mi", Repeat("<li><math><mi>", 500)},
      {"font without breakout attributes", Repeat("<svg><font x=color><title><div>", 300)},
      {"unknown tag keeps a p open", Repeat("<svg><title><p><o>/", 400)},
      {"table keeps a p open in quirks mode", Repeat("<table><td><p><span>", 300)},
      {"hr closes a p", Repeat("<p><hr><x>", 700)},
      {"hr closes a p below reopened formatting", Repeat("<p><hr><r><t><b><p><b><t>", 100)},
      {"form among table rows keeps a p open",
       "<table><p>" + Repeat("<x>", 700) + "<form>" + Repeat("<y>", 700)},
      {"svg td taken for a cell after a select",
       "<table><svg><td><title>" + Repeat("<select><td><x>", 300)},
      {"svg td taken for a cell", "<table><svg><td><title><select><td>" + Repeat("<td><x>", 300)},
      {"table end tag closes a select in a table", Repeat("<table><td><select></table><div>", 300)},
      {"row end tag closes a select in a table", Repeat("<table><tr><td><select></tr><div>", 300)},
      {"table end tag closes the open cell", Repeat("<table><td></table><div>", 500)},
      {"rt closes only implied-end elements", Repeat("<ruby><div><rt><span>", 400)},
      {"form end below formatting", Repeat("<form><b></form>x", 600)},
      {"form end below a p and a div", Repeat("<form><div><p></form>x", 600)},
      {"form end after an adoption", Repeat("<b><form></b></form>x", 600)},
      {"form end below foreignObject", Repeat("<form><svg><foreignObject></form>x", 600)},
      {"form among table rows sets the pointer", Repeat("<table><form></form><tr><td>x", 300)},
      {"pointer outlives the cell of its form",
       Repeat("<table><tr><td><form></td></tr><tr><td><form>x", 300)},
      {"forms in a template nest", "<template>" + Repeat("<form><div></form>", 600)},
      {"form end in a template", Repeat("<template><form></form>", 600)},
      {"br end tag reopens formatting above a form",
       "<form>" + Repeat("<p><br><i><form></br></nobr></form>", 300)},
      {"formatting reopened in the order it was opened",
       Repeat("<i><nobr><option><a></nobr><div><mi>", 300)},
      {"formatting reopened in order around dropped forms",
       Repeat("<i><nobr><option><a></nobr><form><mi>", 300)},
  };
  // Elements that leave svg or math content, below each kind of integration point.
  const char* breakouts[] = {
      "b",      "big",  "blockquote", "body",  "br",   "center", "code",    "dd",   "div",
      "dl",     "dt",   "em",         "embed", "h1",   "h2",     "h3",      "h4",   "h5",
      "h6",     "head", "hr",         "i",     "img",  "li",     "listing", "menu", "meta",
      "nobr",   "ol",   "p",          "pre",   "ruby", "s",      "small",   "span", "strong",
      "strike", "sub",  "sup",        "table", "tt",   "u",      "ul",      "var",  "font color=1"};
  // Places inside svg or math where the parser goes back to HTML rules. The last two go through
  // foreign content again, by an svg in annotation-xml and an mglyph in mi, before they reach such
  // a place.
  const char* integration_points[] = {"<svg><foreignObject>",
                                      "<svg><desc>",
                                      "<svg><title>",
                                      "<svg><g><desc>",
                                      "<math><mi>",
                                      "<math><mo>",
                                      "<math><mn>",
                                      "<math><ms>",
                                      "<math><mtext>",
                                      "<math><annotation-xml encoding=\"text/html\">",
                                      "<math><annotation-xml encoding=application/xhtml+xml>",
                                      "<math><annotation-xml><svg><desc>",
                                      "<math><mi><mglyph><mi>"};
  for (const char* tag : breakouts) {
    // The tag text goes between the angle brackets as it stands, which is why the font entry
    // carries an attribute: a font leaves svg if it has color, face or size. Here mi is no
    // integration point, because it stands in svg, but the title below it is one.
    rows.push_back({std::string("breakout ") + tag,
                    Repeat("<svg><mi><title><d><" + std::string(tag) + "><o><p><b>/", 100)});
    for (const char* point : integration_points) {
      // The same tail below each integration point. The 45 tags give one row each above and 13
      // each here, so the two loops add 45 x 14 = 630 rows.
      rows.push_back({std::string(point) + " " + tag,
                      Repeat(std::string(point) + "<d><" + tag + "><o><p><b>/", 60)});
    }
  }
  int nesting = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Counts the rows that really pass the cap before blanking. A row that stays shallow by itself
    // would satisfy the check below without showing anything about the scan.
    if (GumboDepth(row.html) > kSmall.max_depth) ++nesting;
    // The depth is measured by gumbo and not taken from the plan's own model_depth, so a model
    // that strays from the parser shows up here.
    EXPECT_LE(GumboDepth(Blanked(row.html, kSmall)), kSmall.max_depth);
  }
  // Keeps the test from passing on harmless rows: at least 601 of them must nest past the cap when
  // left alone. Lower the number if tags or integration points are taken away.
  EXPECT_GT(nesting, 600);
}

// Sloppy but ordinary markup is left alone: real pages keep their tree.
TEST(NestingScanTest, OrdinaryMarkupIsLeftAlone) {
  // These rows repeat a pattern thousands of times, yet each repeat closes or replaces what the
  // one before left open. With <p>text the next p ends the open one, so the depth stays at html,
  // body and p. With <p><b>x</p> the open b is reopened in the next paragraph, but no more than
  // three equal ones are remembered: html, body, p, three reopened b and the new one make 7
  // levels.
  struct Row {
    const char* name;
    std::string html;
  } rows[] = {
      {"paragraphs without end tags", Repeat("<p>text", 10000)},
      {"list items without end tags", "<ul>" + Repeat("<li>item", 10000)},
      {"table cells without end tags", "<table>" + Repeat("<tr><td>a<td>b", 5000) + "</table>"},
      {"options", "<select>" + Repeat("<option>o", 10000) + "</select>"},
      {"definition lists", "<dl>" + Repeat("<dt>a<dd>b", 5000)},
      {"inline elements left open", Repeat("<div><span><a href=x>x</div>", 5000)},
      {"bold left open in paragraphs", Repeat("<p><b>x</p>", 5000)},
      {"misnested bold and paragraphs", Repeat("<b>x<p>y</b>z</p>", 5000)},
      {"fonts left open in cells", "<table>" + Repeat("<tr><td><font size=2>x</td>", 5000)},
      {"script building markup",
       "<script>" + Repeat("for(i=0;i<n;i++)s+='<div><b>';", 5000) + "</script>"},
      {"comments with markup", Repeat("<!-- <div><div> -->", 5000)},
      {"svg paths", "<svg>" + Repeat("<path d='M0 0'/>", 10000) + "</svg>"},
      {"void elements", Repeat("<br><img src=x><input>", 5000)},
      {"headings", Repeat("<h2>a<h3>b", 5000)},
      {"links without end tags", "<div>" + Repeat("<a href=x>link ", 5000)},
      {"links around blocks", Repeat("<a href=x><div>card</div></a>", 5000)},
      {"stray end tags", Repeat("<div>x</div></div></span></p>", 5000)},
      {"one form per item", Repeat("<form action=/buy><input name=q></form>", 2000)},
      {"a p left open in each form", Repeat("<form><p>item<input></form>", 2000)},
      {"forms in table cells",
       "<table>" + Repeat("<tr><td><form><input></form></td></tr>", 2000) + "</table>"},
      {"nested form dropped", Repeat("<form><div><form><input></div></form>", 2000)},
      {"forms among table rows", "<table>" + Repeat("<form><tr><td>x</td></tr></form>", 2000)},
      {"forms in list items", "<ul>" + Repeat("<li><form><input></form>", 2000) + "</ul>"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Default limits, not the small ones: the claim is about what real pages meet.
    BlankingPlan plan = PlanBlanking(row.html, ScanLimits());
    // One range too many would already change a page, so the plan has to be empty and not merely
    // short.
    EXPECT_TRUE(plan.ranges.empty());
    // The bound is put on the scan's model and on gumbo's tree separately. A model that counted
    // too deep would be on its way to blanking ordinary pages even while the tree is shallow.
    EXPECT_LT(plan.model_depth, 16u);
    EXPECT_LT(GumboDepth(row.html), 16u);
  }
}

// Deep padding before the content: the padding is flattened, and the forms, links, inputs,
// options and images below it stay, within the cap.
TEST(NestingScanTest, ContentBelowDeepPaddingKeepsItsElements) {
  // The div and the labels in here are left out of the counts below, so the scan may blank them;
  // what the counts name has to survive.
  const std::string content =
      "<form action=/login><a href=/help>help</a><div><label>user <input name=u></label>"
      "<select name=s><option>one<option>two</select><img src=/i.png>"
      "<button>go</button></div></form>";
  // Each padding alone goes past 512 levels. <ul><li> gives 2 x 600 = 1,200, and <table><tr><td>
  // gives 4 x 400 = 1,600, because the parser puts a tbody between table and tr.
  const std::string paddings[] = {
      Repeat("<div>", 1100),   Repeat("<span>", 1100),         Repeat("<b class=x>", 1100),
      Repeat("<ul><li>", 600), Repeat("<table><tr><td>", 400), Repeat("<svg><foreignObject>", 600),
      Repeat("<label>", 1100),
  };
  const std::map<std::string, int> wanted = {{"form", 1},   {"a", 1},   {"input", 1}, {"select", 1},
                                             {"option", 2}, {"img", 1}, {"button", 1}};
  for (const std::string& padding : paddings) {
    SCOPED_TRACE(padding.substr(0, 20));
    const std::string page = Blanked("<body>" + padding + content, ScanLimits());
    // Checked before the elements are counted: keeping the content is worth nothing if the page is
    // still too deep.
    EXPECT_LE(GumboDepth(page), 512u);
    GumboOutput* output = gumbo_parse(page.c_str());
    std::map<std::string, int> found;
    // Visits the tree node by node from the root until there is no next one, without recursion.
    for (const GumboNode* node = output->root; node != nullptr;
         node = tree_walk::Next(node, output->root)) {
      // A link is cloned where it is reopened: count the ones from the source.
      if (node->type != GUMBO_NODE_ELEMENT || (node->parse_flags & GUMBO_INSERTION_BY_PARSER))
        continue;
      const std::string tag = gumbo_normalized_tagname(node->v.element.tag);
      // Other tags are passed over, and a wanted tag that is lost gets no entry at all, so
      // comparing the two maps catches missing elements as well as extra ones.
      if (wanted.count(tag) > 0) ++found[tag];
    }
    // The tree can go before the comparison, since `found` holds its own copies of the tag names.
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    EXPECT_EQ(found, wanted);
  }
}

// Attributes as gumbo's tokenizer splits them; a quoted value holds blanks and equals signs.
// Past the cap they are blanked, and the tag with its first attributes stays.
TEST(NestingScanTest, AttributesPastTheCapAreBlanked) {
  const ScanLimits limits;
  // The head holds 100 names without a value and 155 quoted ones, 255 in all, so k=v is number 256
  // and the last one allowed. If a blank or an equals sign inside the quotes split a value, the
  // cap would be reached earlier and the range would start too soon.
  const std::string head = "<p " + Repeat("a ", 100) + Repeat("b='x y=z' ", 155);
  const std::string tail = Repeat("c=\"1\" ", 500);
  const std::string page = head + "k=v " + tail + "/><i x=1>";
  // The counts above are written for a cap of 256; if the default changes, the test stops here
  // instead of failing on offsets.
  ASSERT_EQ(limits.max_attributes, 256u);
  BlankingPlan plan = PlanBlanking(page, limits);
  ASSERT_EQ(plan.ranges.size(), 1u);
  // The range starts at the first attribute past the cap, after the four bytes of "k=v ".
  EXPECT_EQ(plan.ranges[0].offset, head.size() + 4);
  // It ends with the closing quote of the last attribute. The tail is 500 x 6 = 3,000 bytes, and
  // its final blank is not part of the range, which leaves 2,999.
  EXPECT_EQ(plan.ranges[0].length, tail.size() - 1);
  // The boundary itself: exactly 256 attributes are left alone.
  EXPECT_TRUE(PlanBlanking(head + "k=v>", limits).ranges.empty());
  const std::string blanked = Blanked(page, limits);
  EXPECT_EQ(blanked.substr(0, head.size() + 4), head + "k=v ");
  // The end of the tag and the tag after it are untouched, so the count starts again with each
  // tag.
  EXPECT_EQ(blanked.substr(head.size() + tail.size() + 4), "/><i x=1>");
}

TEST(NestingScanTest, ModesBlankForeignMarkupOrEveryContainer) {
  const std::string page =
      "<html><head><title>t</title></head><body><div><svg><g></g></svg><math><mi>x</mi></math>"
      "<table><tr><td><input name=a><img src=b></td></tr></table></div></body></html>";
  // Just the start tags go: five blanks for <svg> and six for <math>. The end tags stay as strays
  // that match nothing, and g and mi become unknown HTML elements.
  EXPECT_EQ(
      Blanked(page, ScanLimits(), ScanMode::kNoForeign),
      "<html><head><title>t</title></head><body><div>     <g></g></svg>      <mi>x</mi>"
      "</math><table><tr><td><input name=a><img src=b></td></tr></table></div></body></html>");
  // "<div><svg><g>", "<math><mi>" and "<table><tr><td>" go; the title, input and image stay.
  EXPECT_EQ(Blanked(page, ScanLimits(), ScanMode::kLeavesOnly),
            "<html><head><title>t</title></head><body>" + std::string(13, ' ') + "</g></svg>" +
                std::string(10, ' ') + "x</mi></math>" + std::string(15, ' ') +
                "<input name=a><img src=b></td></tr></table></div></body></html>");
}

}  // namespace
}  // namespace GumboQuery
