// logical_ast::RegexCaptures: the value of a regex over a value node: the groups that the
// pattern captures in the operand's text, or in each text of the operand's list, in order. In an
// evaluation context the operand is read through the context's shared values, so that the
// regexes over one page value compute that value once per page. Read-only after construction;
// any number of evaluations may call it at once, each with its own context.
#ifndef ENGINE_LOGICAL_AST_REGEX_CAPTURES_H_
#define ENGINE_LOGICAL_AST_REGEX_CAPTURES_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/logical_ast/node.h"
#include "utils/regex/regex.h"

namespace logical_ast {

class RegexCaptures {
 public:
  RegexCaptures(std::unique_ptr<Node> operand, utils::regex::pcre2::Regex pattern)
      : m_operand(std::move(operand)), m_pattern(std::move(pattern)) {}

  // `context` may be null. Throws std::runtime_error "Unsupported regex operand" when the
  // operand is no value node, and whatever the operand's value and the search throw.
  std::optional<std::vector<std::string>> operator()(
      Computer* context, const PagePtr& page, const phishing::ISessionResources* resources) const;

 private:
  std::unique_ptr<Node> m_operand;
  utils::regex::pcre2::Regex m_pattern;
};

}  // namespace logical_ast

#endif  // ENGINE_LOGICAL_AST_REGEX_CAPTURES_H_
