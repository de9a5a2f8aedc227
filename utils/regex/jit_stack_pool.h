// The JIT stacks that regex contexts borrow, kept for reuse: making and freeing a stack maps and
// unmaps its memory, a cost that would otherwise fall on every engine session. A context takes a
// stack when it is made and gives it back when it is destroyed, so a stack serves one context at
// a time. At most kMaxKept stacks are kept; more given back are freed.
// Thread-safe: contexts on any threads take and give back at once. Hold the pool through a
// std::shared_ptr from every context that borrows from it (RegexContext does).
#ifndef UTILS_REGEX_JIT_STACK_POOL_H_
#define UTILS_REGEX_JIT_STACK_POOL_H_

#include <array>
#include <cstddef>
#include <mutex>

#include "utils/regex/pcre2_api.h"

namespace utils {
namespace regex {
namespace pcre2 {

class JitStackPool {
 public:
  static constexpr size_t kMaxKept = 16;

  JitStackPool() = default;
  ~JitStackPool();

  JitStackPool(const JitStackPool&) = delete;
  JitStackPool& operator=(const JitStackPool&) = delete;

  // A kept stack, or a new one of the RegexContext sizes; null when none can be made. The caller
  // owns it until it gives it back.
  pcre2_jit_stack_8* Take();
  // Keeps `stack` (taken from this pool, no longer used) for the next Take, or frees it when
  // kMaxKept are kept. Null is ignored.
  void Give(pcre2_jit_stack_8* stack);

  size_t KeptCount() const;

 private:
  mutable std::mutex m_mutex;
  std::array<pcre2_jit_stack_8*, kMaxKept> m_kept{};
  size_t m_keptCount = 0;  // m_kept[0, m_keptCount) are kept
};

}  // namespace pcre2
}  // namespace regex
}  // namespace utils

#endif  // UTILS_REGEX_JIT_STACK_POOL_H_
