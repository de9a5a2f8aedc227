// Counts every heap block of a benchmark process: operator new and the libraries' own malloc
// calls all end in glibc's allocator entry points, which this header replaces by counting
// forwarders. Include it in exactly one file of a benchmark executable. LiveHeapBytes is what is
// allocated now; PeakHeapBytes the most since the last ResetHeapPeak. Any thread may allocate.
// PauseHeapCounting(true) makes the forwarders plain calls, for timings the counting would
// weigh on. Blocks given while paused are not counted and blocks freed while paused stay
// counted, so after a pause only differences (PeakHeapBytes() - ResetHeapPeak()) mean anything.
#ifndef BENCH_HEAP_COUNTER_H_
#define BENCH_HEAP_COUNTER_H_

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace mardel_bench {

inline std::atomic<int64_t> g_liveHeap{0};
inline std::atomic<int64_t> g_peakHeap{0};
inline std::atomic<bool> g_heapPaused{false};

inline bool Counting() { return !g_heapPaused.load(std::memory_order_relaxed); }

inline void* CountBlock(void* block) {
  if (block == nullptr || !Counting()) return block;
  const int64_t live = g_liveHeap += static_cast<int64_t>(malloc_usable_size(block));
  int64_t peak = g_peakHeap.load();
  while (live > peak && !g_peakHeap.compare_exchange_weak(peak, live)) {
  }
  return block;
}

inline void UncountBlock(void* block) {
  if (block != nullptr && Counting()) {
    g_liveHeap -= static_cast<int64_t>(malloc_usable_size(block));
  }
}

inline void PauseHeapCounting(bool paused) { g_heapPaused = paused; }
// Counts wrap as size_t: differences of them are exact.
inline size_t LiveHeapBytes() { return static_cast<size_t>(g_liveHeap.load()); }
inline size_t PeakHeapBytes() { return static_cast<size_t>(g_peakHeap.load()); }
// Starts a new peak from what is live now, and returns that.
inline size_t ResetHeapPeak() {
  const int64_t live = g_liveHeap.load();
  g_peakHeap = live;
  return static_cast<size_t>(live);
}

}  // namespace mardel_bench

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void __libc_free(void* block);
void* __libc_memalign(size_t alignment, size_t size);

void* malloc(size_t size) { return mardel_bench::CountBlock(__libc_malloc(size)); }
void* calloc(size_t count, size_t size) {
  return mardel_bench::CountBlock(__libc_calloc(count, size));
}
void* realloc(void* block, size_t size) {
  const bool counting = mardel_bench::Counting();
  const size_t old = block != nullptr && counting ? malloc_usable_size(block) : 0;
  void* moved = __libc_realloc(block, size);
  if (moved == nullptr && size != 0) return nullptr;  // the old block stays as it was
  mardel_bench::g_liveHeap -= static_cast<int64_t>(old);
  return mardel_bench::CountBlock(moved);
}
void* memalign(size_t alignment, size_t size) {
  return mardel_bench::CountBlock(__libc_memalign(alignment, size));
}
void* aligned_alloc(size_t alignment, size_t size) {
  return mardel_bench::CountBlock(__libc_memalign(alignment, size));
}
int posix_memalign(void** out, size_t alignment, size_t size) {
  void* block = mardel_bench::CountBlock(__libc_memalign(alignment, size));
  if (block == nullptr) return ENOMEM;
  *out = block;
  return 0;
}
void free(void* block) {
  mardel_bench::UncountBlock(block);
  __libc_free(block);
}
}

#endif  // BENCH_HEAP_COUNTER_H_
