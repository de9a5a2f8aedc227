// CParser: recursive-descent parser that turns a selector text ("html head title",
// "a[href^=http]:not(.x)") into a tree of selector objects. Made, used and dropped inside
// Create; nothing is shared between threads. Nesting of :not, :has and :haschild and the number
// of simple selectors are capped, so no text can exhaust the stack here, in matching or in
// release.
#ifndef GUMBO_QUERY_PARSER_H_
#define GUMBO_QUERY_PARSER_H_

#include <cstdint>
#include <string>

#include "gumbo_query/selector.h"

namespace GumboQuery {

class CParser {
 public:
  static constexpr int kMaxNesting = 32;
  static constexpr int kMaxTerms = 256;

  // Root of a new selector tree with reference count 1; the caller releases it (or hands it to
  // a SelectorPtr) and may search with it many times. Throws std::runtime_error whose text
  // ends with " at:" and the position of the error.
  static CSelector* Create(const std::string& text);

  virtual ~CParser() = default;

 private:
  explicit CParser(const std::string& text) : text_(text) {}

  [[noreturn]] void Fail(const std::string& message) const;
  bool AtEnd() const { return cursor_ >= text_.size(); }
  char Peek() const { return text_[cursor_]; }
  uint64_t Left() const { return text_.size() - cursor_; }
  bool SkipWhitespace();
  void CountTerm();

  SelectorPtr ParseGroup();
  SelectorPtr ParseSelector();
  SelectorPtr ParseCompound();
  SelectorPtr ParseType();
  SelectorPtr ParseId();
  SelectorPtr ParseClass();
  SelectorPtr ParseAttribute();
  SelectorPtr ParsePseudoClass();
  SelectorPtr ParseNested(CUnarySelector::TOperation operation);
  void ExpectOpen();
  void ExpectClose(uint64_t after_argument);

  std::string ParseName();
  std::string ParseIdentifier();
  std::string ParseString();
  void ParseEscape(std::string& out);
  void ParseNth(int32_t* a, int32_t* b);
  int32_t ParseInteger(bool negative);
  int32_t ParseNthTail();

  std::string text_;
  uint64_t cursor_ = 0;
  int nesting_ = 0;
  int terms_ = 0;
};

}  // namespace GumboQuery

#endif  // GUMBO_QUERY_PARSER_H_
