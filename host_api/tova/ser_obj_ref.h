// The typed reference that hands a record to the host's serialization interfaces: the
// record's address, its serialization descriptor, and an object slot that starts null. The
// host may leave a counted object in the slot; the caller releases it after its last call with
// the reference. Plain data on the caller's stack.
#ifndef HOST_API_TOVA_SER_OBJ_REF_H_
#define HOST_API_TOVA_SER_OBJ_REF_H_

#include <cstddef>

#include "host_api/tova/iobject.h"

namespace tova {

struct SerObjDescriptor;

struct SerObjRef {
  void* object = nullptr;
  const SerObjDescriptor* descriptor = nullptr;
  IObject* holder = nullptr;
};

static_assert(sizeof(SerObjRef) == 3 * sizeof(void*), "three words");

}  // namespace tova

#endif  // HOST_API_TOVA_SER_OBJ_REF_H_
