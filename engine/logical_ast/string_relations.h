// The four text relations of the string operators: byte-wise equality and inclusion, and their
// case-insensitive forms, which search the right text with a pattern made of the escaped left
// text. ICasePatternCache compiles each distinct left text once for one operator evaluation;
// it lives on that evaluation's stack and is used by its thread only. The inclusion checks the
// pattern only for its errors (CheckCaselessPattern) and finds the text with a caseless find.
#ifndef ENGINE_LOGICAL_AST_STRING_RELATIONS_H_
#define ENGINE_LOGICAL_AST_STRING_RELATIONS_H_

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "utils/regex/regex.h"

namespace phishing {
class ISessionResources;
}  // namespace phishing

namespace logical_ast {

// Throw std::runtime_error on the empty texts they cannot compare.
bool StringEq(const std::string& lhs, const std::string& rhs);
bool StringInclude(const std::string& what, const std::string& where);

class ICasePatternCache {
 public:
  explicit ICasePatternCache(const phishing::ISessionResources* resources) : resources(resources) {}

  // True when some line of `rhs` equals `lhs` regardless of case.
  bool StringICaseEq(const std::string& lhs, const std::string& rhs);
  // True when `where` holds `what` regardless of case.
  bool StringICaseInclude(const std::string& what, const std::string& where);

  // Patterns compiled or checked so far by the caches of the calling thread (a test seam; per
  // thread, so that sessions on many threads share no counter).
  static size_t CompiledCount() { return compiled_; }

 private:
  const utils::regex::pcre2::Regex& EqualityPattern(const std::string& what);
  void CheckInclusionPattern(const std::string& what);
  bool Search(const utils::regex::pcre2::Regex& pattern, const std::string& where) const;

  const phishing::ISessionResources* resources;
  std::unordered_map<std::string, utils::regex::pcre2::Regex> patterns;  // of the equality
  // The inclusion's texts whose patterns compile: the first one, then the others.
  std::optional<std::string> firstChecked;
  std::unordered_set<std::string> checked;
  static thread_local size_t compiled_;
};

}  // namespace logical_ast

#endif  // ENGINE_LOGICAL_AST_STRING_RELATIONS_H_
