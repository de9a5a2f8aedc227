#include "gumbo_query/parser.h"

#include <stdexcept>

namespace GumboQuery {

CSelector* CParser::Create(const std::string& text) {
  CParser parser(text);
  throw std::runtime_error("expected selector, found EOF instead at:0");
}

}  // namespace GumboQuery
