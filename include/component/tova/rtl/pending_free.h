// Release record through which a growing framework string hands back its replaced buffer once
// the copy that may read from it is done. Lives on the caller's stack; one thread.
#ifndef TOVA_RTL_PENDING_FREE_H_
#define TOVA_RTL_PENDING_FREE_H_

#include <cstdint>

#include "tova/rtl/abi_allocator.h"

namespace tova {
namespace detail {

// Callers create it with all fields zero.
struct PendingFree {
  void* buffer = nullptr;                       // null: nothing to release
  const abi_v1_allocator* allocator = nullptr;  // allocator field of the owning string
  uint64_t count = 0;                           // units in the buffer; informative only
};

// Gives the record's buffer back to the referenced allocator (Free, or free when it holds none)
// when both buffer and reference are set. Does not clear the record.
inline void FreeWithAllocator(PendingFree& record) noexcept {
  if (record.buffer != nullptr && record.allocator != nullptr) {
    record.allocator->Deallocate(record.buffer);
  }
}

}  // namespace detail
}  // namespace tova

#endif  // TOVA_RTL_PENDING_FREE_H_
