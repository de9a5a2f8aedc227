// Test seam over the module's raw allocations: malloc (wrapped at link time with
// -Wl,--wrap=malloc,--wrap=free) and the global operator new/delete (replaced here). Arm it to
// make the N-th allocation from now fail, and ask whether every block allocated while armed
// has been freed again. Include from exactly one source file of a test executable that links
// with the wrap options. Single-threaded use.
#ifndef TOVA_TESTS_ALLOCATION_FAILURE_H_
#define TOVA_TESTS_ALLOCATION_FAILURE_H_

#include <cstddef>
#include <cstdlib>
#include <new>

extern "C" void* __real_malloc(size_t size);
extern "C" void __real_free(void* block);

namespace allocation_failure {

namespace internal {

constexpr size_t kMaxTracked = 256;

struct State {
  bool armed = false;
  size_t countdown = 0;  // 0: never fail
  size_t calls = 0;
  size_t overflow = 0;
  void* tracked[kMaxTracked] = {};
};

inline State& GetState() {
  static State state;
  return state;
}

// Counts the call; true when this call is the one to fail.
inline bool ShouldFail() {
  State& s = GetState();
  if (!s.armed) return false;
  ++s.calls;
  return s.countdown != 0 && --s.countdown == 0;
}

inline void Track(void* block) {
  State& s = GetState();
  if (!s.armed || block == nullptr) return;
  for (void*& slot : s.tracked) {
    if (slot == nullptr) {
      slot = block;
      return;
    }
  }
  ++s.overflow;
}

inline void Untrack(void* block) {
  if (block == nullptr) return;
  for (void*& slot : GetState().tracked) {
    if (slot == block) slot = nullptr;
  }
}

inline void* Allocate(size_t size) {
  if (ShouldFail()) return nullptr;
  void* block = __real_malloc(size);
  Track(block);
  return block;
}

}  // namespace internal

// Starts counting raw allocations; the n-th from now fails (0: none fails). Forgets earlier
// tracked blocks.
inline void Arm(size_t n) {
  internal::State& s = internal::GetState();
  s = internal::State();
  s.armed = true;
  s.countdown = n;
}

// Stops counting and failing. Returns the number of allocation calls seen while armed.
inline size_t Disarm() {
  internal::State& s = internal::GetState();
  s.armed = false;
  return s.calls;
}

// True when the armed failure has not been reached (the n-th call did not happen).
inline bool FailureUnused() { return internal::GetState().countdown != 0; }

// Blocks allocated while armed and not freed since.
inline size_t LiveTrackedBlocks() {
  const internal::State& s = internal::GetState();
  size_t live = s.overflow;
  for (void* slot : s.tracked) live += slot != nullptr ? 1 : 0;
  return live;
}

}  // namespace allocation_failure

extern "C" void* __wrap_malloc(size_t size) { return allocation_failure::internal::Allocate(size); }

extern "C" void __wrap_free(void* block) {
  allocation_failure::internal::Untrack(block);
  __real_free(block);
}

void* operator new(size_t size) {
  void* block = allocation_failure::internal::Allocate(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return allocation_failure::internal::Allocate(size == 0 ? 1 : size);
}
void operator delete(void* block) noexcept { __wrap_free(block); }
void operator delete(void* block, size_t) noexcept { __wrap_free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { __wrap_free(block); }

#endif  // TOVA_TESTS_ALLOCATION_FAILURE_H_
