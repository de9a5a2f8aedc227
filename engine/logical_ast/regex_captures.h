// logical_ast::RegexCaptures: the value of a regex over a value node: the groups that the
// pattern captures in the operand's text, or in each text of the operand's list, in order. In an
// evaluation context the operand is read through the context's shared values, so that the
// regexes over one page value compute that value once per page. A short text that holds none
// of the literals the pattern's matches need is not searched: it captures nothing. Read-only
// after construction; any number of evaluations may call it at once, each with its own context.
#ifndef ENGINE_LOGICAL_AST_REGEX_CAPTURES_H_
#define ENGINE_LOGICAL_AST_REGEX_CAPTURES_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data_providers/regex_prefilter.h"
#include "engine/logical_ast/node.h"
#include "utils/regex/regex.h"

namespace logical_ast {

class RegexCaptures {
 public:
  // Texts up to this size are looked through for the literals before they are searched.
  static constexpr size_t kScreenedBytes = 1024;

  // Searches every text.
  RegexCaptures(std::unique_ptr<Node> operand, utils::regex::pcre2::Regex pattern)
      : m_operand(std::move(operand)), m_pattern(std::move(pattern)) {}
  // `pattern` is `rulePattern` compiled by utils::regex::pcre2::CompileRulePattern.
  RegexCaptures(std::unique_ptr<Node> operand, utils::regex::pcre2::Regex pattern,
                std::string_view rulePattern)
      : m_operand(std::move(operand)),
        m_pattern(std::move(pattern)),
        m_literals(phishing::data_providers::RequiredLiterals(rulePattern)) {}

  // `context` may be null. Throws std::runtime_error "Unsupported regex operand" when the
  // operand is no value node, and whatever the operand's value and the search throw.
  std::optional<std::vector<std::string>> operator()(
      Computer* context, const PagePtr& page, const phishing::ISessionResources* resources) const;

 private:
  std::vector<std::string> Captures(std::string_view text,
                                    utils::regex::pcre2::IRegexContext* regexContext) const;
  // True when no match of the pattern can be in `text`.
  bool CannotMatch(std::string_view text) const;

  std::unique_ptr<Node> m_operand;
  utils::regex::pcre2::Regex m_pattern;
  std::optional<phishing::data_providers::Branches> m_literals;  // null: not told
};

}  // namespace logical_ast

#endif  // ENGINE_LOGICAL_AST_REGEX_CAPTURES_H_
