// Release of an interface pointer the caller holds a reference on. Any thread.
#ifndef TOVA_RTL_RELEASE_OBJECT_H_
#define TOVA_RTL_RELEASE_OBJECT_H_

#include "host_api/tova/iobject.h"

namespace tova {
namespace detail {

// `object` must not be null.
inline void ReleaseObject(IObject* object) noexcept { object->Release(); }

}  // namespace detail
}  // namespace tova

#endif  // TOVA_RTL_RELEASE_OBJECT_H_
