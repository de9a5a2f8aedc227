// The host allocator. Framework objects, strings and vectors allocate through it.
// May be called from any thread.
#ifndef HOST_API_TOVA_IALLOCATOR_H_
#define HOST_API_TOVA_IALLOCATOR_H_

#include "host_api/tova/iobject.h"

namespace tova {

class IAllocator : public IObject {
 public:
  static constexpr iid_t IID = 0x9cca5603;
  virtual void* Alloc(size_t size) = 0;  // slot 3: memory or null
  virtual void* Realloc(void* pointer,
                        size_t size) = 0;  // slot 4: not called by the module (slot chosen here)
  virtual void Free(void* pointer) = 0;    // slot 5
};

}  // namespace tova

#endif  // HOST_API_TOVA_IALLOCATOR_H_
