// Tracking host allocator for tests: counts live blocks and bytes, fails the N-th Alloc on
// request, poisons freed blocks and records unknown or double frees. Thread-safe.
#ifndef TESTING_FAKE_HOST_FAKE_ALLOCATOR_H_
#define TESTING_FAKE_HOST_FAKE_ALLOCATOR_H_

#include <cstddef>
#include <mutex>
#include <unordered_map>

#include "host_api/tova/iallocator.h"
#include "testing/fake_host/fake_object.h"

namespace fake_host {

class FakeAllocator : public FakeObject<tova::IAllocator> {
 public:
  FakeAllocator() = default;
  ~FakeAllocator();
  FakeAllocator(const FakeAllocator&) = delete;
  FakeAllocator& operator=(const FakeAllocator&) = delete;

  void* Alloc(size_t size) override;
  void* Realloc(void* pointer, size_t size) override;
  void Free(void* pointer) override;

  // The n-th Alloc from now on (1 = the next one) returns null; 0 disables.
  void FailAllocNumber(size_t n);
  // Every Alloc from the n-th on fails.
  void FailAllocsFrom(size_t n);

  size_t LiveBlocks() const;
  size_t LiveBytes() const;
  size_t AllocCount() const;  // successful and failed Alloc calls so far
  size_t FreeCount() const;
  size_t BadFrees() const;  // unknown pointers and double frees

 private:
  bool ShouldFail();

  mutable std::mutex m_mutex;
  std::unordered_map<void*, size_t> m_live;
  size_t m_allocs = 0;
  size_t m_frees = 0;
  size_t m_badFrees = 0;
  size_t m_failAt = 0;
  bool m_failFrom = false;
};

}  // namespace fake_host

#endif  // TESTING_FAKE_HOST_FAKE_ALLOCATOR_H_
