// Parses any text as a selector and, when it parses, searches several fixed pages with it (an
// empty one, a flat one, a deep one, one with every kind of attribute). Only the parser's
// positioned std::runtime_error may come out: one of its messages, then " at:" and a position
// within the text. A name quoted in "unsupported op:" may hold a NUL (a NUL byte of the text, or
// an escape such as "\00"), which ends the C text of the message early; every other message is
// checked whole, whatever the text holds.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "gumbo_query/document.h"
#include "gumbo_query/parser.h"

namespace {

using fuzz::Require;

constexpr std::string_view kQuotingMessage = "unsupported op:";

constexpr std::string_view kMessages[] = {
    "selector too complex",
    "expected selector, found EOF instead",
    "unexpected EOF in attribute selector",
    "expected equality operator, found invalid char",
    "unsupported regex",
    "expected attribute selector ([attribute]), found invalid char",
    "expected '(' but didn't find it",
    "expected ')' but didn't find it",
    "expected name, found EOF instead",
    "expected identifier, found EOF instead",
    "expected identifier, found invalid char",
    "expected string, found EOF instead",
    "EOF in string",
    "unexpected end of line in string",
    "invalid escape sequence",
    "escaped line ending outside string",
    "invalid hex digit",
    "unexpected EOF while attempting to parse expression of form an+b",
    "expected 'odd' or 'even', invalid found",
    "unexpected character while attempting to parse expression of form an+b",
    "integer out of range in expression of form an+b",
    "expected integer, but didn't find it.",
};

// Whether `message` ends in " at:" and a position no further than `size`.
bool EndsWithPosition(std::string_view message, size_t size) {
  const size_t at = message.rfind(" at:");
  if (at == std::string_view::npos) return false;
  const std::string_view digits = message.substr(at + 4);
  if (digits.empty() || digits.size() > 20) return false;
  uint64_t position = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    position = position * 10 + static_cast<uint64_t>(c - '0');
  }
  return position <= size;
}

void CheckMessage(std::string_view message, std::string_view text) {
  for (std::string_view known : kMessages) {
    if (message.substr(0, known.size()) == known) {
      Require(message.size() > known.size() && message.substr(known.size(), 4) == " at:" &&
              EndsWithPosition(message.substr(known.size()), text.size()));
      return;
    }
  }
  Require(message.substr(0, kQuotingMessage.size()) == kQuotingMessage);
  const bool mayHoldNul =
      text.find('\0') != std::string_view::npos || text.find('\\') != std::string_view::npos;
  Require(EndsWithPosition(message, text.size()) || mayHoldNul);
}

std::string Repeated(std::string_view piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

// Kept small: matching costs grow with depth and width, which the selector_page target explores.
const std::vector<std::unique_ptr<GumboQuery::CDocument>>& Pages() {
  static const std::vector<std::unique_ptr<GumboQuery::CDocument>> pages = [] {
    const std::string texts[] = {
        "",
        "<p class=a>1</p><p id=b>2</p><a href=/x>3</a><span lang=en-US>4</span><b>5</b><i>6</i>"
        "<p>7</p><em title=''>8</em><p class='a b'>9</p><u>10</u><br><!--c-->text",
        Repeated("<div><section class=s><span id=x>", 4) + "deep" +
            Repeated("</span></section></div>", 4),
        "<!DOCTYPE html><html lang=en-US><head><title>Sign in</title>"
        "<link rel='icon shortcut' href=/f.ico><meta charset=utf-8></head><body><!--c-->"
        "<form action=https://h.example/login method=post><input type=password name=p disabled>"
        "<input value='' NAME=Upper data-x=\"a-b c\" data-x=dup></form>"
        "<div id=main class='a b  c' title=\"multi word\" lang=en><h1>T</h1> "
        "<p>x<b>Y</b></p><p></p>"
        "<svg viewBox='0 0 1 1'><![CDATA[z]]></svg></div><a href=http://e.example/a.html?q=1#f "
        "rel=nofollow>link</a><ul><li>1<li>2<li>3</ul><template><i>t</i></template></body></html>",
    };
    std::vector<std::unique_ptr<GumboQuery::CDocument>> parsed;
    for (const std::string& text : texts) {
      parsed.push_back(std::make_unique<GumboQuery::CDocument>());
      parsed.back()->Parse(text);
    }
    return parsed;
  }();
  return pages;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  GumboQuery::SelectorPtr selector;
  try {
    selector.reset(GumboQuery::CParser::Create(text));
  } catch (const std::runtime_error& e) {
    CheckMessage(e.what(), text);
    return 0;
  }
  for (const auto& page : Pages()) {
    page->Find(*selector);
    page->Root().Find(*selector).Find(*selector);
  }
  return 0;
}
