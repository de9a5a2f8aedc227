// Handle on the host allocator as framework strings and vectors hold it: null means malloc and
// free. The handle itself owns nothing; the container that stores it takes the reference
// (AddRef) and gives it back (Release). Copyable; usable from any thread.
#ifndef TOVA_RTL_ABI_ALLOCATOR_H_
#define TOVA_RTL_ABI_ALLOCATOR_H_

#include <cstddef>
#include <cstdlib>

#include "host_api/tova/iallocator.h"

namespace tova {

class abi_v1_allocator {
 public:
  abi_v1_allocator() noexcept = default;
  abi_v1_allocator(IAllocator* allocator) noexcept : m_allocator(allocator) {}  // NOLINT

  IAllocator* get() const noexcept { return m_allocator; }
  explicit operator bool() const noexcept { return m_allocator != nullptr; }

  // The allocator's Alloc, or malloc without one; null on failure.
  void* Allocate(size_t bytes) const noexcept {
    return m_allocator != nullptr ? m_allocator->Alloc(bytes) : std::malloc(bytes);
  }
  // The allocator's Free, or free without one.
  void Deallocate(void* block) const noexcept {
    if (m_allocator != nullptr) {
      m_allocator->Free(block);
    } else {
      std::free(block);
    }
  }
  void AddRef() const noexcept {
    if (m_allocator != nullptr) m_allocator->AddRef();
  }
  void Release() const noexcept {
    if (m_allocator != nullptr) m_allocator->Release();
  }

  friend bool operator==(abi_v1_allocator a, abi_v1_allocator b) noexcept {
    return a.m_allocator == b.m_allocator;
  }
  friend bool operator!=(abi_v1_allocator a, abi_v1_allocator b) noexcept { return !(a == b); }

 private:
  IAllocator* m_allocator = nullptr;
};

}  // namespace tova

#endif  // TOVA_RTL_ABI_ALLOCATOR_H_
