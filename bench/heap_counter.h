// Counts every heap block of a benchmark process: operator new and the libraries' own malloc
// calls all end in glibc's allocator entry points, which this header replaces by counting
// forwarders. Include it in exactly one file of a benchmark executable. LiveHeapBytes is what is
// allocated now; PeakHeapBytes the most since the last ResetHeapPeak. Any thread may allocate.
#ifndef BENCH_HEAP_COUNTER_H_
#define BENCH_HEAP_COUNTER_H_

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

namespace mardel_bench {

inline std::atomic<size_t> g_liveHeap{0};
inline std::atomic<size_t> g_peakHeap{0};

inline void* CountBlock(void* block) {
  if (block == nullptr) return block;
  const size_t live = g_liveHeap += malloc_usable_size(block);
  size_t peak = g_peakHeap.load();
  while (live > peak && !g_peakHeap.compare_exchange_weak(peak, live)) {
  }
  return block;
}

inline void UncountBlock(void* block) {
  if (block != nullptr) g_liveHeap -= malloc_usable_size(block);
}

inline size_t LiveHeapBytes() { return g_liveHeap.load(); }
inline size_t PeakHeapBytes() { return g_peakHeap.load(); }
// Starts a new peak from what is live now, and returns that.
inline size_t ResetHeapPeak() {
  const size_t live = g_liveHeap.load();
  g_peakHeap = live;
  return live;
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
  const size_t old = block != nullptr ? malloc_usable_size(block) : 0;
  void* moved = __libc_realloc(block, size);
  if (moved == nullptr && size != 0) return nullptr;  // the old block stays as it was
  mardel_bench::g_liveHeap -= old;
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
