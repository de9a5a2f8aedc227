#include "engine/logical_ast/string_relations.h"

#include <cstring>
#include <stdexcept>

#include "engine/data_providers/session_resources.h"
#include "utils/message_builder.h"
#include "utils/regex/caseless_find.h"

namespace logical_ast {
namespace {

[[noreturn]] void ThrowEmptyWhat(const char* relation, const std::string& where) {
  MessageBuilder message;
  message.Append("Empty 'what' when ").Append(relation).Append(" in ").Append(where);
  throw std::runtime_error(message.TakeText());
}

}  // namespace

thread_local size_t ICasePatternCache::compiled_ = 0;

bool StringEq(const std::string& lhs, const std::string& rhs) {
  if (lhs.empty() && rhs.empty()) throw std::runtime_error("Empty lhs or rhs in StringEq");
  return lhs == rhs;
}

bool StringInclude(const std::string& what, const std::string& where) {
  if (what.empty()) ThrowEmptyWhat("StringInclude", where);
  // glibc's memmem is linear in both texts; std::string::find costs their product when `what`
  // nearly matches everywhere (a long title against a page text of one repeated letter).
  return memmem(where.data(), where.size(), what.data(), what.size()) != nullptr;
}

bool ICasePatternCache::StringICaseEq(const std::string& lhs, const std::string& rhs) {
  if (lhs.empty() && rhs.empty()) throw std::runtime_error("Empty lhs or rhs in StringICaseEq");
  return Search(EqualityPattern(lhs), rhs);
}

// The pattern is checked only for its errors (a text that is no UTF-8, or too long): a search
// with it costs the length of `what` at every place of `where`, while the caseless find gives
// the same answer in one pass.
bool ICasePatternCache::StringICaseInclude(const std::string& what, const std::string& where) {
  if (what.empty()) ThrowEmptyWhat("StringICaseInclude", where);
  CheckInclusionPattern(what);
  return utils::regex::pcre2::CaselessFind(what, where);
}

const utils::regex::pcre2::Regex& ICasePatternCache::EqualityPattern(const std::string& what) {
  auto found = patterns.find(what);
  if (found == patterns.end()) {
    const std::string pattern = "(?i)^" + utils::regex::pcre2::Escape(what) + "$";
    found = patterns.emplace(what, utils::regex::pcre2::Regex(pattern, false)).first;
    ++compiled_;
  }
  return found->second;
}

// Most evaluations have one left text: it is kept apart from the set.
void ICasePatternCache::CheckInclusionPattern(const std::string& what) {
  if (firstChecked) {
    if (what == *firstChecked || !checked.insert(what).second) return;
  }
  // An error ends the evaluation, and this cache with it.
  utils::regex::pcre2::CheckCaselessPattern(what);
  if (!firstChecked) firstChecked = what;
  ++compiled_;
}

bool ICasePatternCache::Search(const utils::regex::pcre2::Regex& pattern,
                               const std::string& where) const {
  return pattern.Search(where, resources ? resources->GetRegexContext() : nullptr);
}

}  // namespace logical_ast
