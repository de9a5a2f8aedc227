/*
 * Checks the parser by writing each parsed tree back as one short line of text and comparing it
 * with an expected line. Parse takes a selector text to that line, or to the message of the
 * exception it raised, and Show walks the tree to build the line. Two more tests run selectors on
 * real pages, to see that a text and a tree built in code find the same nodes and that formulas at
 * the edge of the integer range give the right counts. Very deep and very long texts must end in
 * an error at a known position.
 */
#include "gumbo_query/parser.h"

#include <gtest/gtest.h>
#include <gumbo.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "gumbo_query/document.h"
#include "gumbo_query/tests/test_support.h"

namespace GumboQuery {
namespace {

using testing_support::Describe;

// Writes a selector tree as text: tag(div), any, attr(op,key,value), join(op,L,R),
// sibling(adjacent,L,R), unary(op,X), text(op,value), nth(a,b,last,type), only(type), empty.
std::string Show(const CSelector* selector) {
  // The casts come before the switch on Kind() because the derived classes carry operands and
  // values that the kind alone does not give. A null selector would fail all four casts and then
  // be dereferenced, so the caller must pass a real tree.
  if (auto* binary = dynamic_cast<const CBinarySelector*>(selector)) {
    // A sibling join is written apart from the others because its Adjacent() flag changes what it
    // matches: "a + b" gives sibling(1,...) and "a ~ b" gives sibling(0,...).
    if (binary->Operation() == CBinarySelector::kSibling) {
      return "sibling(" + std::to_string(binary->Adjacent()) + "," + Show(binary->Left()) + "," +
             Show(binary->Right()) + ")";
    }
    // Operations appear as the numbers of their enumerators, so reordering an enum changes the
    // expected lines. Here 0 is a union, 1 an intersection, 2 a child join and 3 a descendant
    // join.
    return "join(" + std::to_string(binary->Operation()) + "," + Show(binary->Left()) + "," +
           Show(binary->Right()) + ")";
  }
  if (auto* unary = dynamic_cast<const CUnarySelector*>(selector)) {
    return "unary(" + std::to_string(unary->Operation()) + "," + Show(unary->Inner()) + ")";
  }
  if (auto* attribute = dynamic_cast<const CAttributeSelector*>(selector)) {
    // A bare [href] has no value, so its line ends in a comma: attr(0,href,). A class or an id
    // becomes an attribute test too, which is why ".a" reads attr(2,class,a) and "#1a" reads
    // attr(1,id,1a).
    return "attr(" + std::to_string(attribute->Operation()) + "," + attribute->Key() + "," +
           attribute->Value() + ")";
  }
  if (auto* text = dynamic_cast<const CTextSelector*>(selector)) {
    return "text(" + std::to_string(text->Operation()) + "," + text->Value() + ")";
  }
  switch (selector->Kind()) {
    case CSelector::kAny:
      return "any";
    case CSelector::kEmpty:
      return "empty";
    case CSelector::kOnlyChild:
      return "only(" + std::to_string(selector->OfType()) + ")";
    case CSelector::kNthChild:
      return "nth(" + std::to_string(selector->A()) + "," + std::to_string(selector->B()) + "," +
             std::to_string(selector->FromLast()) + "," + std::to_string(selector->OfType()) + ")";
    case CSelector::kTag:
      // gumbo has one value for the tags it does not know and an empty name for it, so "foo" and
      // "-a" both come out as tag().
      return "tag(" + std::string(gumbo_normalized_tagname(selector->Tag())) + ")";
  }
  return "?";
}

// The tree for `text`, or the error text.
std::string Parse(const std::string& text) {
  try {
    SelectorPtr selector(CParser::Create(text));
    // The pointer takes over the reference that Create returns, so a fresh tree must stand at
    // exactly one; a higher count would mean the tree is not freed when the pointer goes. The
    // check does not stop the function, so the tree is still written and compared.
    EXPECT_EQ(selector->ReferenceCount(), 1);
    return Show(selector.get());
  } catch (const std::runtime_error& e) {
    // Only runtime_error is turned into text. An exception of another type leaves this function
    // and fails the test that called it.
    return std::string("error: ") + e.what();
  }
}

// The rows cover what the parser accepts and the exact wording and position of each refusal. Joins
// of the same kind lean left, so "html head title" puts the html and head join on the left of the
// outer one. An unmatched ")" or "]" after a complete selector ends the parse without an error,
// and an unclosed comment runs to the end of the text.
TEST(ParserTest, TextsGiveTreesOrPositionedErrors) {
  struct Row {
    std::string text;
    // Positions count characters from zero: in "div $" the "$" stands at 4. Some errors are raised
    // only after more text has been read, so "[a!=b]" reports 6, the end of the text, and not the
    // place of the operator.
    std::string expected;
  } rows[] = {
      {"", "error: expected selector, found EOF instead at:0"},
      {"div >", "error: expected selector, found EOF instead at:5"},
      {"a,", "error: expected selector, found EOF instead at:2"},
      {"div", "tag(div)"},
      {"DIV", "tag(div)"},
      {"foo", "tag()"},
      {"*", "any"},
      {"*.a", "attr(2,class,a)"},
      {"a,b", "join(0,tag(a),tag(b))"},
      {"a , b", "join(0,tag(a),tag(b))"},
      {"a>b", "join(2,tag(a),tag(b))"},
      {"a > b", "join(2,tag(a),tag(b))"},
      {"a /* x */ b", "join(3,tag(a),tag(b))"},
      {"a/*x", "tag(a)"},
      {"a ~ b", "sibling(0,tag(a),tag(b))"},
      {"a + b", "sibling(1,tag(a),tag(b))"},
      {"html head title", "join(3,join(3,tag(html),tag(head)),tag(title))"},
      {"div)", "tag(div)"},
      {"div]", "tag(div)"},
      {"div $", "error: expected identifier, found invalid char at:4"},
      {".1a", "error: expected identifier, found invalid char at:1"},
      {"#1a", "attr(1,id,1a)"},
      {"#", "error: expected name, found EOF instead at:1"},
      {"#$", "error: expected name, found EOF instead at:1"},
      {"-a", "tag()"},
      {"--a", "error: expected identifier, found invalid char at:1"},
      {"a.b#c[d]:empty",
       "join(1,join(1,join(1,join(1,tag(a),attr(2,class,b)),attr(1,id,c)),attr(0,d,)),empty)"},
      {"[href]", "attr(0,href,)"},
      {"[ href = \"x\" ]", "attr(1,href,x)"},
      {"[a~=b]", "attr(2,a,b)"},
      {"[a|=b]", "attr(3,a,b)"},
      {"[a^='b c']", "attr(4,a,b c)"},
      {"[a$=b]", "attr(5,a,b)"},
      {"[a*=b]", "attr(6,a,b)"},
      {"[a!=b]", "error: unsupported op:!= at:6"},
      {"[a#=b]", "error: unsupported regex at:4"},
      {"[a=b", "error: expected attribute selector ([attribute]), found invalid char at:4"},
      {"[a", "error: unexpected EOF in attribute selector at:2"},
      {"[a=", "error: unexpected EOF in attribute selector at:2"},
      {"[a= ", "error: unexpected EOF in attribute selector at:4"},
      {"[ab]", "attr(0,ab,)"},
      {"[a-]", "attr(0,a-,)"},
      {"[a=]", "error: expected identifier, found invalid char at:3"},
      {"[a<>b]", "error: expected equality operator, found invalid char at:2"},
      {"[title=\\41 b]", "attr(1,title,Ab)"},
      {"[title=\\414]", "error: invalid hex digit at:11"},
      {"[title=\\41420]", "attr(1,title,AB)"},
      {"[title=\\4]", "error: invalid hex digit at:9"},
      {"[title=a\\]]", "attr(1,title,a])"},
      {"[title=a\\", "error: invalid escape sequence at:8"},
      {"[title=a\\\n]", "error: escaped line ending outside string at:8"},
      {"[t=\"a\\\r\nb\"]", "attr(1,t,ab)"},
      {"[t=\"a\\41\"]", "attr(1,t,aA)"},
      {"[t=\"a\nb\"]", "error: unexpected end of line in string at:5"},
      {"[t=\"ab", "error: EOF in string at:6"},
      {"[t=\"]", "error: EOF in string at:5"},
      {":FIRST-CHILD", "nth(0,1,0,0)"},
      {":last-child", "nth(0,1,1,0)"},
      {":first-of-type", "nth(0,1,0,1)"},
      {":last-of-type", "nth(0,1,1,1)"},
      {":only-child", "only(0)"},
      {":only-of-type", "only(1)"},
      {":empty", "empty"},
      {":matches(x)", "error: unsupported regex at:8"},
      {":foo", "error: unsupported op:foo at:4"},
      {":not", "error: expected '(' but didn't find it at:4"},
      {":not(a", "error: expected ')' but didn't find it at:6"},
      {":not(a, b)", "unary(0,join(0,tag(a),tag(b)))"},
      {":has(> a)", "error: expected identifier, found invalid char at:5"},
      {"p:has(a):haschild(b)", "join(1,join(1,tag(p),unary(1,tag(a))),unary(2,tag(b)))"},
      {":contains(AbC)", "text(1,abc)"},
      {":containsown( \"X y\" )", "text(0,x y)"},
      {":contains(a", "error: expected ')' but didn't find it at:11"},
      {":nth-child(2n+1)", "nth(2,1,0,0)"},
      {":nth-child(odd)", "nth(2,1,0,0)"},
      {":nth-child(EVEN)", "nth(2,0,0,0)"},
      {":nth-child( 2n + 1 )", "nth(2,1,0,0)"},
      {":nth-child(2n-1)", "nth(2,-1,0,0)"},
      {":nth-child(n)", "nth(1,0,0,0)"},
      {":nth-child(-n+3)", "nth(-1,3,0,0)"},
      {":nth-child(+5)", "nth(0,5,0,0)"},
      {":nth-last-child(1)", "nth(0,1,1,0)"},
      {":nth-of-type(2)", "nth(0,2,0,1)"},
      {":nth-last-of-type(3n)", "nth(3,0,1,1)"},
      {":nth-child(x)",
       "error: unexpected character while attempting to parse expression of form an+b at:11"},
      {":nth-child(-x)",
       "error: unexpected character while attempting to parse expression of form an+b at:12"},
      {":nth-child(oddity)", "error: expected 'odd' or 'even', invalid found at:17"},
      {":nth-child(",
       "error: unexpected EOF while attempting to parse expression of form an+b at:11"},
      {":nth-child(2",
       "error: unexpected EOF while attempting to parse expression of form an+b at:12"},
      {":nth-child(2n+)", "error: expected integer, but didn't find it. at:14"},
      {":nth-child(2n+1", "error: expected ')' but didn't find it at:15"},
      {":nth-child(-2147483648n-2147483648)", "nth(-2147483648,-2147483648,0,0)"},
      {":nth-child(2147483648)", "error: integer out of range in expression of form an+b at:11"},
      {":nth-child(n-99999999999)", "error: integer out of range in expression of form an+b at:13"},
  };
  for (const Row& row : rows) {
    // The text is added to the message because the line number of a failure is the same for the
    // whole table, and the expectation lets the remaining rows run after a mismatch.
    EXPECT_EQ(Parse(row.text), row.expected) << "text: " << row.text;
  }
}

TEST(ParserTest, LongTextsAreRefusedBeforeTheStackSuffers) {
  std::string nested;
  for (int i = 0; i < 100000; ++i) nested += ":not(";
  // Each ":not(" is five characters, so 165 is the end of the thirty-third one. The refusal comes
  // there and not after all 100,000 levels, which would each take stack if parsed by nested calls.
  EXPECT_EQ(Parse(nested), "error: selector too complex at:165");

  std::string ok_nesting;
  // Exactly kMaxNesting levels must still pass, so this pins the limit from the accepted side.
  for (int i = 0; i < CParser::kMaxNesting; ++i) ok_nesting += ":has(";
  ok_nesting += "a" + std::string(CParser::kMaxNesting, ')');
  // The first nine characters are enough: they show an outer :has whose operand is again a unary
  // selector, while a refusal would begin with "error: ".
  EXPECT_EQ(Parse(ok_nesting).substr(0, 9), "unary(1,u");

  std::string long_chain = "a";
  for (int i = 0; i < 100000; ++i) long_chain += " a";
  // A chain without brackets also makes a deep tree, since each " a" puts the tree so far under a
  // new join. The first "a" is one character and each further step two, so 1 + 256 * 2 = 513 is
  // the end of the 256th added step.
  EXPECT_EQ(Parse(long_chain), "error: selector too complex at:513");

  std::string long_error = "[a=b]:" + std::string(2000, 'x');
  // The unknown name is repeated in full, and the position is the end of the text: 6 characters of
  // "[a=b]:" and 2,000 of name.
  EXPECT_EQ(Parse(long_error), "error: unsupported op:" + std::string(2000, 'x') + " at:2006");
}

TEST(ParserTest, TextSearchesAgreeWithSelectorsBuiltInCode) {
  CDocument document;
  document.Parse(
      "<html><head><title>T</title><link rel=icon href=/f.ico></head><body>"
      "<form action=/login><input type=password name=p><input type=text></form>"
      "<div class='nav main'><a href='http://x'>X</a><a href=/y>Y</a></div>"
      "<ul><li>1</li><li>2</li><li>3</li></ul></body></html>");
  auto tag = [](const char* name) { return SelectorPtr(new CSelector(gumbo_tag_enum(name))); };
  auto join = [](CBinarySelector::TOperation op, const SelectorPtr& l, const SelectorPtr& r) {
    // The new selector takes its own references to both operands, so the temporary pointers passed
    // in by the table may go away once the row is built.
    return SelectorPtr(new CBinarySelector(op, l.get(), r.get()));
  };
  auto attr = [](CAttributeSelector::TOperation op, const char* key, const char* value) {
    return SelectorPtr(new CAttributeSelector(op, key, value));
  };
  using B = CBinarySelector;
  using A = CAttributeSelector;
  // Each tree repeats by hand what its text should parse to. For "div.nav > a[href^=http]" the
  // class test joins the div, the prefix test joins the link, and the child join stands above
  // both, so only the first of the two links is found.
  struct Row {
    const char* text;
    SelectorPtr built;
  } rows[] = {
      {"html head title",
       join(B::kDescendant, join(B::kDescendant, tag("html"), tag("head")), tag("title"))},
      {"link[rel~=icon]", join(B::kIntersection, tag("link"), attr(A::kIncludes, "rel", "icon"))},
      {"form input[type=password]",
       join(B::kDescendant, tag("form"),
            join(B::kIntersection, tag("input"), attr(A::kEquals, "type", "password")))},
      {"div.nav > a[href^=http]",
       join(B::kChild, join(B::kIntersection, tag("div"), attr(A::kIncludes, "class", "nav")),
            join(B::kIntersection, tag("a"), attr(A::kPrefix, "href", "http")))},
      {"li:nth-child(odd), a",
       join(B::kUnion,
            join(B::kIntersection, tag("li"), SelectorPtr(new CSelector(2, 1, false, false))),
            tag("a"))},
      {"*", SelectorPtr(new CSelector())},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    CSelection by_text = document.Find(row.text);
    CSelection by_object = document.Find(*row.built);
    // Without this, two searches that both found nothing would count as agreement.
    EXPECT_GT(by_text.NodeCount(), 0u);
    // Both searches run over the same parsed page, so the node pointers themselves can be
    // compared, order included.
    EXPECT_EQ(by_text.Nodes(), by_object.Nodes());
    EXPECT_EQ(Describe(document.Root().Find(row.text)), Describe(by_object));
  }
  SelectorPtr once(CParser::Create("li"));
  // One parsed selector serves several searches. The count checked after the loop shows that no
  // search kept a reference to it.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(document.Find(*once).NodeCount(), 3u);
  EXPECT_EQ(once->ReferenceCount(), 1);

  // A bad text fails before any search, also on an empty selection.
  EXPECT_THROW(CSelection().Find("[a"), std::runtime_error);
  EXPECT_THROW(document.Find("a >"), std::runtime_error);
}

// Taking the offset from a position leaves the 32-bit range here: 1 - (-2147483647) is already
// 2147483648. Only the second formula reaches a real position, because n = 0 gives 2 and n = 1 is
// far below zero, so it finds the second item alone.
TEST(ParserTest, ExtremeFormulasMatchWithoutOverflow) {
  CDocument document;
  document.Parse("<ul><li>1</li><li>2</li><li>3</li></ul>");
  EXPECT_EQ(document.Find("li:nth-child(-n-2147483647)").NodeCount(), 0u);
  EXPECT_EQ(document.Find("li:nth-child(-2147483648n+2)").NodeCount(), 1u);
  EXPECT_EQ(document.Find("li:nth-last-child(-2147483648n-2147483648)").NodeCount(), 0u);
}

}  // namespace
}  // namespace GumboQuery
