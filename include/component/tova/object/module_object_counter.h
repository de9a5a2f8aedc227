// The module's live-object counter and the base that makes an object count in it. The host
// may unload the module only while the counter is zero (tovaCanUnloadModule). Any thread: the
// counter changes only by atomic increments and decrements.
#ifndef TOVA_OBJECT_MODULE_OBJECT_COUNTER_H_
#define TOVA_OBJECT_MODULE_OBJECT_COUNTER_H_

#include <atomic>
#include <cstdint>

namespace tova {

class ModuleObjectCounter {
 public:
  static void Increment() noexcept { s_count.fetch_add(1, std::memory_order_seq_cst); }
  static void Decrement() noexcept { s_count.fetch_sub(1, std::memory_order_seq_cst); }
  // Number of framework objects of this module alive right now.
  static uint32_t Value() noexcept { return s_count.load(std::memory_order_seq_cst); }

 private:
  // Constant-initialised: zero before any static constructor of the module runs.
  static inline std::atomic<uint32_t> s_count{0};
};

// Counts the object it is a base of from its construction to its destruction; when a later
// base or the object's own constructor throws, the count goes back down with the unwinding.
// T only names the counted class.
template <typename T>
class ObjectModuleAutoLockTyped {
 protected:
  ObjectModuleAutoLockTyped() noexcept { ModuleObjectCounter::Increment(); }
  ObjectModuleAutoLockTyped(const ObjectModuleAutoLockTyped&) noexcept {
    ModuleObjectCounter::Increment();
  }
  ObjectModuleAutoLockTyped& operator=(const ObjectModuleAutoLockTyped&) noexcept = default;
  ~ObjectModuleAutoLockTyped() { ModuleObjectCounter::Decrement(); }
};

}  // namespace tova

#endif  // TOVA_OBJECT_MODULE_OBJECT_COUNTER_H_
