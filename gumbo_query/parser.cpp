/*
 * Turns selector text into a tree of CSelector objects by recursive descent, without a separate
 * token pass. Create runs ParseGroup for comma lists, which calls ParseSelector for combinators,
 * which calls ParseCompound for simple selectors written together; pseudo-classes such as :not
 * lead back into ParseGroup. The methods share cursor_, a byte offset: each consumes its own piece
 * and leaves the cursor at what follows. Errors end the parse through Fail, which throws with the
 * cursor's position, and the counts of terms and nesting bound the size and depth of the tree.
 */
#include "gumbo_query/parser.h"

#include <gumbo.h>

#include <stdexcept>
#include <utility>

namespace GumboQuery {
namespace {

constexpr char kNthEof[] = "unexpected EOF while attempting to parse expression of form an+b";

bool IsWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Bytes from 128 up count as name bytes, so UTF-8 names pass through undecoded. The cast is needed
// because plain char may be signed.
bool IsHigh(char c) { return static_cast<unsigned char>(c) >= 128; }
bool IsNameByte(char c) { return IsLetter(c) || IsDigit(c) || c == '-' || c == '_' || IsHigh(c); }
// Digits and '-' may continue a name but not start it. The backslash is listed here and not in
// IsNameByte because ParseName handles escapes in a branch of its own.
bool IsIdentifierStart(char c) { return IsLetter(c) || c == '_' || IsHigh(c) || c == '\\'; }
bool IsLineEnd(char c) { return c == '\n' || c == '\f' || c == '\r'; }

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `left` and `right` let go of their selectors when Join returns, so the new selector has to hold
// references of its own to both.
SelectorPtr Join(CBinarySelector::TOperation operation, SelectorPtr left, SelectorPtr right) {
  return SelectorPtr(new CBinarySelector(operation, left.get(), right.get()));
}

}  // namespace

// release() hands the finished tree to the caller, who then owns that reference.
CSelector* CParser::Create(const std::string& text) {
  CParser parser(text);
  return parser.ParseGroup().release();
}

// The position is wherever the cursor stands, so some callers move it back first to point at the
// start of the trouble.
void CParser::Fail(const std::string& message) const {
  throw std::runtime_error(message + " at:" + std::to_string(cursor_));
}

// Counts simple selectors, not combinators: div.a:not(.b) makes 4, for div, .a, .b and :not
// itself. Each join needs a further counted term, so this bounds the joins too.
void CParser::CountTerm() {
  if (++terms_ > kMaxTerms) Fail("selector too complex");
}

// Returns whether the cursor moved, which ParseSelector needs to recognise a descendant
// combinator. Comments are skipped like blanks.
bool CParser::SkipWhitespace() {
  uint64_t start = cursor_;
  while (!AtEnd()) {
    if (IsWhitespace(Peek())) {
      ++cursor_;
    } else if (text_.compare(cursor_, 2, "/*") == 0) {
      // The search starts behind the opening pair, so its star cannot also close the comment. An
      // unclosed comment is left in place for the caller to trip over.
      size_t end = text_.find("*/", cursor_ + 2);
      if (end == std::string::npos) break;
      cursor_ = end + 2;
    } else {
      break;
    }
  }
  return cursor_ != start;
}

SelectorPtr CParser::ParseGroup() {
  SelectorPtr result = ParseSelector();
  while (!AtEnd() && Peek() == ',') {
    ++cursor_;
    SelectorPtr next = ParseSelector();
    result = Join(CBinarySelector::kUnion, std::move(result), std::move(next));
  }
  return result;
}

// Combinators group to the left: "a b > c" becomes child(descendant(a, b), c). A ',' or ')' is
// left unread, for ParseGroup or ExpectClose to consume.
SelectorPtr CParser::ParseSelector() {
  SkipWhitespace();
  SelectorPtr result = ParseCompound();
  while (true) {
    // Blanks may merely surround '>' or precede a ',', so they count as a descendant combinator
    // only after those characters have been ruled out.
    bool skipped = SkipWhitespace();
    if (AtEnd()) return result;
    char c = Peek();
    if (c == ',' || c == ')') return result;
    if (c == '>' || c == '+' || c == '~') {
      ++cursor_;
      SkipWhitespace();
      SelectorPtr right = ParseCompound();
      if (c == '>') {
        result = Join(CBinarySelector::kChild, std::move(result), std::move(right));
      } else {
        // The flag tells the two sibling combinators apart: true for '+', false for '~'.
        result = SelectorPtr(new CBinarySelector(result.get(), right.get(), c == '+'));
      }
    } else if (skipped) {
      SelectorPtr right = ParseCompound();
      result = Join(CBinarySelector::kDescendant, std::move(result), std::move(right));
    } else {
      return result;
    }
  }
}

SelectorPtr CParser::ParseCompound() {
  if (AtEnd()) Fail("expected selector, found EOF instead");
  SelectorPtr result;
  char c = Peek();
  // The star leaves `result` empty, so "*.a" yields just the class selector; only a star on its
  // own reaches the match-all CSelector() at the end.
  if (c == '*') {
    CountTerm();
    ++cursor_;
  } else if (c != '#' && c != '.' && c != '[' && c != ':') {
    result = ParseType();
  }
  while (!AtEnd()) {
    SelectorPtr next;
    switch (Peek()) {
      case '#':
        next = ParseId();
        break;
      case '.':
        next = ParseClass();
        break;
      case '[':
        next = ParseAttribute();
        break;
      case ':':
        next = ParsePseudoClass();
        break;
      default:
        break;
    }
    if (!next) break;
    result = result ? Join(CBinarySelector::kIntersection, std::move(result), std::move(next))
                    : std::move(next);
  }
  if (!result) result.reset(new CSelector());
  return result;
}

SelectorPtr CParser::ParseType() {
  std::string name = ParseIdentifier();
  CountTerm();
  return SelectorPtr(new CSelector(gumbo_tagn_enum(name.data(), name.size())));
}

SelectorPtr CParser::ParseId() {
  ++cursor_;
  // ParseName, unlike the ParseIdentifier used for classes, accepts a leading digit: "#1a" parses
  // and ".1a" fails.
  std::string name = ParseName();
  CountTerm();
  return SelectorPtr(new CAttributeSelector(CAttributeSelector::kEquals, "id", std::move(name)));
}

SelectorPtr CParser::ParseClass() {
  ++cursor_;
  std::string name = ParseIdentifier();
  CountTerm();
  return SelectorPtr(
      new CAttributeSelector(CAttributeSelector::kIncludes, "class", std::move(name)));
}

SelectorPtr CParser::ParseAttribute() {
  constexpr char kEof[] = "unexpected EOF in attribute selector";
  ++cursor_;
  SkipWhitespace();
  std::string key = ParseIdentifier();
  SkipWhitespace();
  if (AtEnd()) Fail(kEof);
  if (Peek() == ']') {
    ++cursor_;
    CountTerm();
    return SelectorPtr(new CAttributeSelector(CAttributeSelector::kExists, std::move(key), ""));
  }
  if (Left() < 2) Fail(kEof);
  // The check above guarantees two bytes here, so `op` is either "=" or a full pair such as "~=".
  std::string op = Peek() == '=' ? "=" : text_.substr(cursor_, 2);
  if (op.size() == 2 && op[1] != '=') Fail("expected equality operator, found invalid char");
  cursor_ += op.size();
  SkipWhitespace();
  if (AtEnd()) Fail(kEof);
  if (op == "#=") Fail("unsupported regex");
  // An unquoted value must be an identifier: [a=1] fails, [a="1"] parses.
  std::string value = (Peek() == '"' || Peek() == '\'') ? ParseString() : ParseIdentifier();
  SkipWhitespace();
  if (AtEnd() || Peek() != ']')
    Fail("expected attribute selector ([attribute]), found invalid char");
  ++cursor_;
  // An unknown pair such as "!=" is refused only here, so a bad value or a missing ']' is reported
  // before it.
  CAttributeSelector::TOperation operation;
  if (op == "=") {
    operation = CAttributeSelector::kEquals;
  } else if (op == "~=") {
    operation = CAttributeSelector::kIncludes;
  } else if (op == "|=") {
    operation = CAttributeSelector::kDashMatch;
  } else if (op == "^=") {
    operation = CAttributeSelector::kPrefix;
  } else if (op == "$=") {
    operation = CAttributeSelector::kSuffix;
  } else if (op == "*=") {
    operation = CAttributeSelector::kSubString;
  } else {
    Fail("unsupported op:" + op);
  }
  CountTerm();
  return SelectorPtr(new CAttributeSelector(operation, std::move(key), std::move(value)));
}

void CParser::ExpectOpen() {
  if (AtEnd() || Peek() != '(') Fail("expected '(' but didn't find it");
  ++cursor_;
  SkipWhitespace();
}

void CParser::ExpectClose(uint64_t after_argument) {
  SkipWhitespace();
  if (AtEnd() || Peek() != ')') {
    // Points the error at the end of the argument, not past the blanks: :contains('a' x) reports
    // 13, although the x is at 14.
    cursor_ = after_argument;
    Fail("expected ')' but didn't find it");
  }
  ++cursor_;
}

SelectorPtr CParser::ParseNested(CUnarySelector::TOperation operation) {
  ExpectOpen();
  // Bounds the recursion through ParseGroup, and with it the call stack. It measures depth, so
  // :not(a):not(b) reaches 1 twice, not 2.
  if (++nesting_ > kMaxNesting) Fail("selector too complex");
  SelectorPtr inner = ParseGroup();
  --nesting_;
  ExpectClose(cursor_);
  CountTerm();
  return SelectorPtr(new CUnarySelector(operation, inner.get()));
}

SelectorPtr CParser::ParsePseudoClass() {
  ++cursor_;
  std::string name = LowerCase(ParseIdentifier());
  if (name == "not") return ParseNested(CUnarySelector::kNot);
  if (name == "has") return ParseNested(CUnarySelector::kHasDescendant);
  if (name == "haschild") return ParseNested(CUnarySelector::kHasChild);
  if (name == "contains" || name == "containsown") {
    ExpectOpen();
    // Unquoted text is a single identifier; text with spaces needs quotes, or ExpectClose fails at
    // the second word.
    std::string value =
        (!AtEnd() && (Peek() == '"' || Peek() == '\'')) ? ParseString() : ParseIdentifier();
    ExpectClose(cursor_);
    CountTerm();
    return SelectorPtr(new CTextSelector(
        LowerCase(std::move(value)),
        name == "contains" ? CTextSelector::kContains : CTextSelector::kOwnContains));
  }
  // The two flags are independent; nth-last-of-type sets both, nth-child neither.
  bool from_last = name == "nth-last-child" || name == "nth-last-of-type";
  bool of_type = name == "nth-of-type" || name == "nth-last-of-type";
  if (name == "nth-child" || from_last || of_type) {
    ExpectOpen();
    int32_t a = 0;
    int32_t b = 0;
    ParseNth(&a, &b);
    ExpectClose(cursor_);
    CountTerm();
    return SelectorPtr(new CSelector(a, b, from_last, of_type));
  }
  if (name == "first-child" || name == "last-child" || name == "first-of-type" ||
      name == "last-of-type") {
    CountTerm();
    // These are an+b with a = 0 and b = 1, so first-child equals nth-child(1) and last-child
    // equals nth-last-child(1).
    return SelectorPtr(new CSelector(0, 1, name == "last-child" || name == "last-of-type",
                                     name == "first-of-type" || name == "last-of-type"));
  }
  if (name == "only-child" || name == "only-of-type") {
    CountTerm();
    return SelectorPtr(new CSelector(CSelector::kOnlyChild, name == "only-of-type"));
  }
  if (name == "empty") {
    CountTerm();
    return SelectorPtr(new CSelector(CSelector::kEmpty));
  }
  if (name == "matches" || name == "matchesown") Fail("unsupported regex");
  Fail("unsupported op:" + name);
}

std::string CParser::ParseName() {
  std::string name;
  while (!AtEnd()) {
    char c = Peek();
    if (IsNameByte(c)) {
      name += c;
      ++cursor_;
    } else if (c == '\\') {
      ParseEscape(name);
    } else {
      break;
    }
  }
  if (name.empty()) Fail("expected name, found EOF instead");
  return name;
}

// One leading '-' is taken off before the start check and put back at the end, so "-a" passes
// while "--a" and "-1" are refused.
std::string CParser::ParseIdentifier() {
  constexpr char kEof[] = "expected identifier, found EOF instead";
  if (AtEnd()) Fail(kEof);
  bool dash = Peek() == '-';
  if (dash) {
    ++cursor_;
    if (AtEnd()) Fail(kEof);
  }
  if (!IsIdentifierStart(Peek())) Fail("expected identifier, found invalid char");
  std::string name = ParseName();
  return dash ? "-" + name : name;
}

std::string CParser::ParseString() {
  if (Left() < 2) Fail("expected string, found EOF instead");
  char quote = Peek();
  ++cursor_;
  std::string value;
  while (true) {
    if (AtEnd()) Fail("EOF in string");
    char c = Peek();
    if (c == quote) {
      ++cursor_;
      return value;
    }
    if (c == '\\' && Left() >= 2 && IsLineEnd(text_[cursor_ + 1])) {
      // A line continuation adds nothing.
      bool crlf = text_.compare(cursor_ + 1, 2, "\r\n") == 0;
      // A backslash with CR LF is three bytes; with any other line end it is two.
      cursor_ += crlf ? 3 : 2;
    } else if (c == '\\') {
      ParseEscape(value);
    } else if (IsLineEnd(c)) {
      Fail("unexpected end of line in string");
    } else {
      value += c;
      ++cursor_;
    }
  }
}

// Expects the cursor on the backslash. "\41 b" gives "Ab": 41 is the byte 'A' and the one blank
// after it is swallowed. Without that blank, "41b" is read as three digits and fails on the
// unpaired b.
void CParser::ParseEscape(std::string& out) {
  if (Left() < 2) Fail("invalid escape sequence");
  char first = text_[cursor_ + 1];
  if (IsLineEnd(first)) Fail("escaped line ending outside string");
  // Only one byte is copied; the remaining bytes of a UTF-8 character follow as ordinary bytes in
  // the caller's loop.
  if (HexValue(first) < 0) {
    out += first;
    cursor_ += 2;
    return;
  }
  uint64_t start = cursor_ + 1;
  uint64_t digits = 0;
  while (digits < 5 && start + digits < text_.size() && HexValue(text_[start + digits]) >= 0) {
    ++digits;
  }
  cursor_ = start + digits;
  // Pairs of digits are bytes; an unpaired last digit must be 0.
  if (digits < 2 || (digits % 2 == 1 && text_[start + digits - 1] != '0')) {
    Fail("invalid hex digit");
  }
  for (uint64_t i = 0; i + 1 < digits; i += 2) {
    out += static_cast<char>(HexValue(text_[start + i]) * 16 + HexValue(text_[start + i + 1]));
  }
  if (AtEnd()) return;
  if (text_.compare(cursor_, 2, "\r\n") == 0) {
    cursor_ += 2;
  } else if (IsWhitespace(Peek())) {
    ++cursor_;
  }
}

// Reads the argument into a and b: "odd" gives 2 and 1, "5" gives 0 and 5, "-n+3" gives -1 and 3,
// which selects the first three positions.
void CParser::ParseNth(int32_t* a, int32_t* b) {
  if (AtEnd()) Fail(kNthEof);
  char c = Peek();
  if (c == 'o' || c == 'O' || c == 'e' || c == 'E') {
    std::string word = LowerCase(ParseName());
    if (word == "odd") {
      *a = 2;
      *b = 1;
    } else if (word == "even") {
      *a = 2;
      *b = 0;
    } else {
      Fail("expected 'odd' or 'even', invalid found");
    }
    return;
  }
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    ++cursor_;
    if (AtEnd()) Fail(kNthEof);
    c = Peek();
  }
  if (IsDigit(c)) {
    // The sign goes into ParseInteger rather than being applied afterwards, because the permitted
    // range depends on it.
    int32_t value = ParseInteger(negative);
    if (AtEnd()) Fail(kNthEof);
    if (Peek() == 'n' || Peek() == 'N') {
      ++cursor_;
      *a = value;
      *b = ParseNthTail();
    } else {
      *a = 0;
      *b = value;
    }
  } else if (c == 'n' || c == 'N') {
    ++cursor_;
    *a = negative ? -1 : 1;
    *b = ParseNthTail();
  } else {
    Fail("unexpected character while attempting to parse expression of form an+b");
  }
}

int32_t CParser::ParseNthTail() {
  SkipWhitespace();
  if (AtEnd()) Fail(kNthEof);
  char c = Peek();
  // With no sign b is 0, and whatever stands here is left to ExpectClose, so "2n 1" fails there.
  if (c != '+' && c != '-') return 0;
  ++cursor_;
  SkipWhitespace();
  return ParseInteger(c == '-');
}

int32_t CParser::ParseInteger(bool negative) {
  uint64_t start = cursor_;
  // Values beyond the 32-bit range are refused instead of wrapping.
  const int64_t limit = negative ? int64_t{1} << 31 : (int64_t{1} << 31) - 1;
  int64_t value = 0;
  while (!AtEnd() && IsDigit(Peek())) {
    // `value` is at most 2^31 before this step, so the 64-bit product cannot overflow. 2147483648
    // passes with a minus sign and is refused without one.
    value = value * 10 + (Peek() - '0');
    if (value > limit) {
      cursor_ = start;
      Fail("integer out of range in expression of form an+b");
    }
    ++cursor_;
  }
  if (cursor_ == start) Fail("expected integer, but didn't find it.");
  return static_cast<int32_t>(negative ? -value : value);
}

}  // namespace GumboQuery
