// CParser: recursive-descent parser that turns a selector text into a tree of selector
// objects. Made, used and dropped inside Create; nothing is shared between threads.
#ifndef GUMBO_QUERY_PARSER_H_
#define GUMBO_QUERY_PARSER_H_

#include <cstdint>
#include <string>

#include "gumbo_query/selector.h"

namespace GumboQuery {

class CParser {
 public:
  // Root of a new selector tree with reference count 1; the caller releases it (or hands it to
  // a SelectorPtr). Throws std::runtime_error whose text ends with " at:" and the position.
  static CSelector* Create(const std::string& text);

  virtual ~CParser() = default;

 private:
  explicit CParser(const std::string& text) : text_(text) {}

  std::string text_;
  uint64_t cursor_ = 0;
};

}  // namespace GumboQuery

#endif  // GUMBO_QUERY_PARSER_H_
