// Parses any text as a selector and, when it parses, searches a small fixed page with it. Only
// the parser's positioned std::runtime_error ("... at:N") may come out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "gumbo_query/document.h"
#include "gumbo_query/parser.h"

namespace {

const GumboQuery::CDocument& Page() {
  static GumboQuery::CDocument* page = [] {
    auto* document = new GumboQuery::CDocument();
    document->Parse(
        "<!DOCTYPE html><html lang=en-US><head><title>Sign in</title>"
        "<link rel='icon shortcut' href=/f.ico></head><body><!--c-->"
        "<form action=/login><input type=password name=p disabled><input value=''></form>"
        "<div id=main class='a b'><h1>T</h1> <p>x<b>Y</b></p><p></p><svg><![CDATA[z]]></svg>"
        "</div><ul><li>1<li>2<li>3</ul><template><i>t</i></template></body></html>");
    return document;
  }();
  return *page;
}

bool EndsWithPosition(const char* message) {
  const char* at = std::strstr(message, " at:");
  if (at == nullptr) return false;
  const char* last = nullptr;
  while (at != nullptr) {
    last = at;
    at = std::strstr(at + 1, " at:");
  }
  const char* digits = last + 4;
  if (*digits == '\0') return false;
  for (const char* c = digits; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  GumboQuery::SelectorPtr selector;
  try {
    selector.reset(GumboQuery::CParser::Create(text));
  } catch (const std::runtime_error& e) {
    // A NUL byte quoted in the message (an operator or a name) ends the C text early; an escape
    // ("\00") can make one too.
    const bool mayHoldNul = std::memchr(data, 0, size) != nullptr || std::memchr(data, '\\', size) != nullptr;
    if (!mayHoldNul && !EndsWithPosition(e.what())) std::abort();
    return 0;
  }
  Page().Find(*selector);
  Page().Root().Find(*selector).Find(*selector);
  return 0;
}
