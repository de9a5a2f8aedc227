/*
 * Gathers what a search needs besides the pattern: match data, a JIT stack, borrowed from a pool
 * or its own, and a match context that carries the limits and refers to the stack.
 */
#include "utils/regex/regex_context.h"

#include <new>
#include <stdexcept>
#include <utility>

#include "utils/regex/jit_stack_pool.h"

namespace utils {
namespace regex {
namespace pcre2 {

RegexContext::RegexContext() : RegexContext(nullptr) {}

RegexContext::RegexContext(std::shared_ptr<JitStackPool> jitStacks)
    : m_jitStacks(std::move(jitStacks)) {
  m_matchData = pcre2_match_data_create_8(kOffsetPairs, nullptr);
  if (m_matchData == nullptr) throw std::bad_alloc();

  m_jitStack = m_jitStacks != nullptr
                   ? m_jitStacks->Take()
                   : pcre2_jit_stack_create_8(kJitStackStart, kJitStackMax, nullptr);
  if (m_jitStack == nullptr) {
    // The destructor does not run when the constructor throws, so each failure path frees what was
    // made before it.
    pcre2_match_data_free_8(m_matchData);
    throw std::runtime_error("Regex failed to create JIT stack");
  }

  m_matchContext = pcre2_match_context_create_8(nullptr);
  if (m_matchContext == nullptr) {
    ReleaseJitStack();
    pcre2_match_data_free_8(m_matchData);
    throw std::runtime_error("Regex failed to create match context");
  }
  pcre2_set_match_limit_8(m_matchContext, kMatchLimit);
  pcre2_set_depth_limit_8(m_matchContext, kDepthLimit);
  pcre2_set_heap_limit_8(m_matchContext, kHeapLimitKib);
  // With a null callback, PCRE2 takes the last argument as the stack itself.
  pcre2_jit_stack_assign_8(m_matchContext, nullptr, m_jitStack);
}

RegexContext::~RegexContext() {
  // Goes first, since it refers to the stack, which another context may take once given back.
  pcre2_match_context_free_8(m_matchContext);
  ReleaseJitStack();
  pcre2_match_data_free_8(m_matchData);
}

void RegexContext::ReleaseJitStack() {
  if (m_jitStacks != nullptr) {
    m_jitStacks->Give(m_jitStack);
  } else {
    pcre2_jit_stack_free_8(m_jitStack);
  }
}

}  // namespace pcre2
}  // namespace regex
}  // namespace utils
