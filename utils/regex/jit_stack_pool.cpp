/*
 * Keeps returned JIT stacks in a fixed array used last in, first out; one mutex guards the array
 * and its count.
 */
#include "utils/regex/jit_stack_pool.h"

#include "utils/regex/regex_context.h"

namespace utils {
namespace regex {
namespace pcre2 {

JitStackPool::~JitStackPool() {
  for (size_t i = 0; i < m_keptCount; ++i) pcre2_jit_stack_free_8(m_kept[i]);
}

pcre2_jit_stack_8* JitStackPool::Take() {
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_keptCount > 0) return m_kept[--m_keptCount];
  }
  // Made after the lock is released, so a slow creation holds up no other thread.
  return pcre2_jit_stack_create_8(RegexContext::kJitStackStart, RegexContext::kJitStackMax,
                                  nullptr);
}

void JitStackPool::Give(pcre2_jit_stack_8* stack) {
  if (stack == nullptr) return;
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_keptCount < kMaxKept) {
      m_kept[m_keptCount++] = stack;
      return;
    }
  }
  // Reached only when kMaxKept stacks are already kept; the lock is released by then.
  pcre2_jit_stack_free_8(stack);
}

size_t JitStackPool::KeptCount() const {
  const std::lock_guard<std::mutex> lock(m_mutex);
  return m_keptCount;
}

}  // namespace pcre2
}  // namespace regex
}  // namespace utils
