// The destroy walker: ends the life of a value in place when its type is known only through
// its compact type descriptor, releasing what it owns (string texts, vector buffers and
// allocator references, nested typed values, interface references, custom resources). The
// memory holding the value itself stays the caller's. Never throws: a throw from a Release,
// Free or helper Destroy ends the process. Runs on the caller's thread, which owns the value.
#ifndef TOVA_RTL_DESCRIPTOR_DESTROY_H_
#define TOVA_RTL_DESCRIPTOR_DESTROY_H_

#include "tova/rtl/type_descriptor.h"

namespace tova {
namespace detail {

// Destroys the one value at `value` by the cursor's type code. The caller tests the outermost
// TriviallyDestructible flag itself.
void DestroyByDescriptor(const DescriptorCursor& cursor, void* value) noexcept;

// Destroys the elements of [begin, end), the last first; elements lie `stride.size` bytes
// apart and are typed by `element`.
void DestroyByDescriptorRange(const DescriptorCursor& element, const DescriptorCursor& stride,
                              void* begin, void* end) noexcept;

// Destroys the fields of the first list, then those of the second (a StructTwoLists value).
void DestroyFieldsByDescriptor(DescriptorTable table, ByteRange first, ByteRange second,
                               void* structure) noexcept;

// Destroys the holder's value through its descriptor and frees the block (free, never an
// allocator). The holder's fields are left as they are.
void FreeTypedBlob(PropertyValue& holder) noexcept;

}  // namespace detail
}  // namespace tova

#endif  // TOVA_RTL_DESCRIPTOR_DESTROY_H_
