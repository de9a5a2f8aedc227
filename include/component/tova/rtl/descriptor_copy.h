// The copy walker: copy-constructs a value whose type is known only through its compact type
// descriptor into uninitialised memory, giving the copy its own string texts, vector buffers
// and nested storage and one more reference on allocators and interfaces. All or nothing:
// a failure (std::bad_alloc, std::length_error, a custom Construct's exception) leaves nothing
// constructed in the destination and the exception leaves unchanged. The source is only read
// and must not change during the copy. No locks, no state; any thread.
#ifndef TOVA_RTL_DESCRIPTOR_COPY_H_
#define TOVA_RTL_DESCRIPTOR_COPY_H_

#include <cstdint>

#include "tova/rtl/type_descriptor.h"

namespace tova {
namespace detail {

// With TriviallyCopyable, a byte copy of the value size; otherwise CopyByDescriptor.
void CopyValueByDescriptor(const DescriptorCursor& cursor, void* destination, const void* source);

// Copy-constructs one value by its type code (the caller has ruled out TriviallyCopyable).
// Leaves the destination unwritten for kinds and codes that carry no action.
void CopyByDescriptor(const DescriptorCursor& cursor, void* destination, const void* source);

// Copies every field of the first list, then of the second.
void CopyFieldsByDescriptor(DescriptorTable table, ByteRange first, ByteRange second,
                            void* destination, const void* source);

// Copy-constructs the elements of [sourceBegin, sourceEnd), `stride.size` bytes apart and
// typed by `element`, into memory from destinationBegin.
void CopyByDescriptorRange(const DescriptorCursor& element, const DescriptorCursor& stride,
                           const void* sourceBegin, const void* sourceEnd, void* destinationBegin);

// Copies a vector (VectorLayout) into uninitialised memory: a buffer of exactly the source's
// byte length from the source's allocator (referenced by the copy), or none when empty.
void CopyVectorByDescriptor(VectorLayout& destination, const VectorLayout& source,
                            DescriptorCursor element);

// Copies a typed value holder: the cursor bytewise, a malloc block of its size (none for 0)
// filled by a byte copy or the walker, the kind. The destination is raw; on failure nothing
// is left allocated.
void CopyTypedBlob(PropertyValue& destination, const PropertyValue& source);

// Undo record of a range copy: unless released, destroys the completed elements in
// [begin, current), the last first, with the destroy walker. Lives in the copying frame.
class PartialCopyGuard {
 public:
  PartialCopyGuard(const DescriptorCursor& element, const DescriptorCursor& stride,
                   void* const& begin, uint8_t* const& current) noexcept
      : m_element(element), m_stride(stride), m_begin(begin), m_current(current) {}
  PartialCopyGuard(const PartialCopyGuard&) = delete;
  PartialCopyGuard& operator=(const PartialCopyGuard&) = delete;
  ~PartialCopyGuard();

  // The range is complete: keep every element.
  void Release() noexcept { m_released = true; }

 private:
  const DescriptorCursor& m_element;
  const DescriptorCursor& m_stride;
  void* const& m_begin;
  uint8_t* const& m_current;
  bool m_released = false;
};

}  // namespace detail
}  // namespace tova

#endif  // TOVA_RTL_DESCRIPTOR_COPY_H_
