// Counts every call of the global operator new in a benchmark process (blocks the libraries
// take with malloc are not counted; bench/heap_counter.h counts bytes). Include it in exactly
// one file of a benchmark executable and read AllocationCount() around the timed loop. Any
// thread may allocate.
#ifndef BENCH_ALLOCATION_COUNTER_H_
#define BENCH_ALLOCATION_COUNTER_H_

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace mardel_bench {

inline std::atomic<size_t> g_allocations{0};

inline size_t AllocationCount() { return g_allocations.load(); }

}  // namespace mardel_bench

// Frees with the matching free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
  mardel_bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }

#endif  // BENCH_ALLOCATION_COUNTER_H_
