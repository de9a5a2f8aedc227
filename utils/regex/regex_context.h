// Match resources of the regular-expression wrapper: the match data that receives the offsets
// and the match context with the limits that bound every match call. An engine session keeps one
// RegexContext and passes it to all its searches; a search without one makes its own.
// A context serves one search at a time (one thread at a time). Its JIT stack is its own, or
// borrowed from a JitStackPool for the context's lifetime.
#ifndef UTILS_REGEX_REGEX_CONTEXT_H_
#define UTILS_REGEX_REGEX_CONTEXT_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "utils/regex/pcre2_api.h"

namespace utils {
namespace regex {
namespace pcre2 {

class JitStackPool;

class IRegexContext {
 public:
  virtual ~IRegexContext() = default;
  virtual pcre2_match_context_8* GetMatchContext() = 0;
  virtual pcre2_match_data_8* GetMatchData() = 0;
};

class RegexContext : public IRegexContext {
 public:
  static constexpr uint32_t kOffsetPairs = 64;  // the whole match and groups 1 to 63
  static constexpr size_t kJitStackStart = 32768;
  static constexpr size_t kJitStackMax = 1048576;
  static constexpr uint32_t kMatchLimit = 10000000;
  static constexpr uint32_t kDepthLimit = 10000000;
  static constexpr uint32_t kHeapLimitKib = 10240;

  // Throws std::bad_alloc when the match data cannot be made, std::runtime_error
  // "Regex failed to create JIT stack" or "Regex failed to create match context".
  RegexContext();
  // Takes its JIT stack from `jitStacks` (a new stack when null) and gives it back when destroyed.
  explicit RegexContext(std::shared_ptr<JitStackPool> jitStacks);
  ~RegexContext() override;

  RegexContext(const RegexContext&) = delete;
  RegexContext& operator=(const RegexContext&) = delete;

  pcre2_match_context_8* GetMatchContext() override { return m_matchContext; }
  pcre2_match_data_8* GetMatchData() override { return m_matchData; }

 private:
  void ReleaseJitStack();

  std::shared_ptr<JitStackPool> m_jitStacks;
  pcre2_match_data_8* m_matchData = nullptr;
  pcre2_jit_stack_8* m_jitStack = nullptr;
  pcre2_match_context_8* m_matchContext = nullptr;
};

}  // namespace pcre2
}  // namespace regex
}  // namespace utils

#endif  // UTILS_REGEX_REGEX_CONTEXT_H_
