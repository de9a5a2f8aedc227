/*
 * Copy-constructs values into raw memory by walking their type descriptor instead of calling a
 * typed constructor. A value whose flags allow it is copied as bytes; otherwise the first type
 * byte selects the action, and arrays, structs, vectors, optionals and nested holders recurse into
 * their parts. Each level that has finished work undoes it when a later part throws, through the
 * destroy walker or by freeing its block, and lets the exception pass. A caller therefore cleans
 * up only the parts completed before the failing one.
 */
#include "tova/rtl/descriptor_copy.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "host_api/tova/iobject.h"
#include "tova/rtl/basic_string.h"
#include "tova/rtl/descriptor_destroy.h"
#include "tova/rtl/ser_obj_descriptor_helper.h"

namespace tova {
namespace detail {

namespace {

uint8_t* Bytes(void* p) { return static_cast<uint8_t*>(p); }
const uint8_t* Bytes(const void* p) { return static_cast<const uint8_t*>(p); }

bool CopiesBytes(const DescriptorCursor& cursor) {
  return HasFlag(cursor.flags, DescriptorFlags::TriviallyCopyable);
}

void CopyBytes(void* destination, const void* source, uint64_t size) {
  if (size != 0) std::memcpy(destination, source, static_cast<size_t>(size));
}

// String copies share the source's allocator (with a reference of their own); a failing copy
// gives that reference back before the exception leaves.
void CopyLeaf(uint8_t kind, void* destination, const void* source) {
  switch (static_cast<PropertyKind>(kind)) {
    case PropertyKind::String8:
      new (destination) string8_t(*static_cast<const string8_t*>(source));
      break;
    case PropertyKind::String16:
      new (destination) string16_t(*static_cast<const string16_t*>(source));
      break;
    case PropertyKind::String32:
      new (destination) string32_t(*static_cast<const string32_t*>(source));
      break;
    case PropertyKind::Nested:
      CopyTypedBlob(*static_cast<PropertyValue*>(destination),
                    *static_cast<const PropertyValue*>(source));
      break;
    // Writes nothing, so a kind without resources must have been copied as bytes before the walker
    // is reached.
    default:
      break;
  }
}

// Source and copy share one object: the pointer is stored as it is and a non-null one gains a
// reference, which ReleaseInterface in the destroy walker gives back.
void CopyInterface(void* destination, const void* source) {
  IObject* object = *static_cast<IObject* const*>(source);
  *static_cast<IObject**>(destination) = object;
  if (object != nullptr) object->AddRef();
}

void CopyOptional(const DescriptorCursor& inner, void* destination, const void* source) {
  // The presence byte lies directly behind the inner value, so for an inner size of 8 it is byte
  // 8. When it is 0, the value bytes of the copy stay unwritten, and the destroy walker tests the
  // same byte before it touches them.
  const uint8_t engaged = Bytes(source)[inner.size];
  Bytes(destination)[inner.size] = engaged;
  if (engaged != 0) CopyValueByDescriptor(inner, destination, source);
}

// Destroys the first `count` fields of the list, the last first, skipping trivially
// destructible ones. Only a failed copy comes here, so walking the list again is fine.
void DestroyFirstFields(DescriptorTable table, ByteRange list, void* destination,
                        size_t count) noexcept {
  for (size_t i = count; i-- > 0;) {
    const uint8_t* position = list.begin;
    FieldRecord field;
    // Reading a record moves the position forwards, so each field is found by starting from the
    // head of the list again: undoing 3 fields reads 3, then 2, then 1 records. The count must not
    // exceed the records in the list.
    for (size_t j = 0; j <= i; ++j) ReadFieldRecord(position, table, field);
    if (!HasFlag(field.cursor.flags, DescriptorFlags::TriviallyDestructible)) {
      DestroyByDescriptor(field.cursor, Bytes(destination) + field.offset);
    }
  }
}

size_t CountFields(DescriptorTable table, ByteRange list) noexcept {
  size_t count = 0;
  const uint8_t* position = list.begin;
  FieldRecord field;
  while (position != list.end) {
    ReadFieldRecord(position, table, field);
    ++count;
  }
  return count;
}

// Copies the fields of one list in order; a failure destroys the fields already copied.
void CopyFieldList(DescriptorTable table, ByteRange list, void* destination, const void* source) {
  size_t copied = 0;
  try {
    const uint8_t* position = list.begin;
    while (position != list.end) {
      FieldRecord field;
      ReadFieldRecord(position, table, field);
      CopyValueByDescriptor(field.cursor, Bytes(destination) + field.offset,
                            Bytes(source) + field.offset);
      // Counted only once the field is complete: if the third field throws, copied is 2, and the
      // failing field, which has undone itself, is not destroyed again.
      ++copied;
    }
  } catch (...) {
    DestroyFirstFields(table, list, destination, copied);
    throw;
  }
}

// Copy-constructs `count` elements, advancing `current` after each; a failure destroys the
// completed ones (last first) before it leaves.
template <typename Fn>
void CopyEach(const DescriptorCursor& element, const DescriptorCursor& stride, size_t count,
              const void* source, void* destination, Fn copyOne) {
  const uint64_t step = stride.size;
  uint8_t* current = Bytes(destination);
  // The guard holds references to destination and current, not their values, so it sees each
  // advance; both must outlive it.
  PartialCopyGuard guard(element, stride, destination, current);
  const uint8_t* from = Bytes(source);
  for (size_t i = 0; i < count; ++i, from += step) {
    copyOne(current, from);
    // Moves on only after copyOne returns. With a step of 16 and a throw in the third element,
    // current is destination + 32 and the guard destroys elements 1 and 0.
    current += step;
  }
  guard.Release();
}

}  // namespace

PartialCopyGuard::~PartialCopyGuard() {
  if (!m_released) DestroyByDescriptorRange(m_element, m_stride, m_begin, m_current);
}

void CopyValueByDescriptor(const DescriptorCursor& cursor, void* destination, const void* source) {
  if (CopiesBytes(cursor)) {
    CopyBytes(destination, source, cursor.size);
  } else {
    CopyByDescriptor(cursor, destination, source);
  }
}

void CopyByDescriptor(const DescriptorCursor& cursor, void* destination, const void* source) {
  const ByteRange types = cursor.Types();
  if (types.empty()) return;
  switch (static_cast<TypeCode>(*types.begin)) {
    case TypeCode::TypeRef:
      CopyByDescriptor(ResolveTypeReference(cursor.table, types.begin[1]), destination, source);
      break;
    case TypeCode::Leaf:
      CopyLeaf(types.begin[1], destination, source);
      break;
    case TypeCode::FixedArray: {
      const DescriptorCursor element = ElementCursor(cursor);
      // The array's size covers all its elements, so it serves both as the byte count and as the
      // end of the source range: 3 elements of 16 bytes give 48.
      if (CopiesBytes(element)) {
        CopyBytes(destination, source, cursor.size);
      } else {
        CopyByDescriptorRange(element, element, source, Bytes(source) + cursor.size, destination);
      }
      break;
    }
    case TypeCode::Struct:
    case TypeCode::StructTwoLists: {
      ByteRange first;
      ByteRange second;
      ReadFieldLists(cursor, first, second);
      CopyFieldsByDescriptor(cursor.table, first, second, destination, source);
      break;
    }
    case TypeCode::Interface:
      CopyInterface(destination, source);
      break;
    case TypeCode::Vector:
      CopyVectorByDescriptor(*static_cast<VectorLayout*>(destination),
                             *static_cast<const VectorLayout*>(source), ElementCursor(cursor));
      break;
    case TypeCode::Optional:
      CopyOptional(ElementCursor(cursor), destination, source);
      break;
    case TypeCode::InterfaceRef:
      if (RefersToInterface(cursor)) CopyInterface(destination, source);
      break;
    case TypeCode::Custom:
      CustomHelperOf(cursor)->Construct(destination, source);
      break;
    default:
      break;
  }
}

void CopyFieldsByDescriptor(DescriptorTable table, ByteRange first, ByteRange second,
                            void* destination, const void* source) {
  CopyFieldList(table, first, destination, source);
  try {
    CopyFieldList(table, second, destination, source);
  } catch (...) {
    // The second list has already undone its own fields, so what remains is the whole first list,
    // hence the full count. A failure in the first list undoes itself, which is why that copy can
    // stand outside the try.
    DestroyFirstFields(table, first, destination, CountFields(table, first));
    throw;
  }
}

void CopyByDescriptorRange(const DescriptorCursor& element, const DescriptorCursor& stride,
                           const void* sourceBegin, const void* sourceEnd, void* destinationBegin) {
  const size_t count = ElementCount(sourceBegin, sourceEnd, stride.size);
  if (count == 0) return;
  const ByteRange types = element.Types();
  if (types.empty()) return;
  switch (static_cast<TypeCode>(*types.begin)) {
    case TypeCode::TypeRef:
      // Only the element type is resolved; the stride is passed on unchanged, since the spacing
      // belongs to the range and not to the type referred to.
      CopyByDescriptorRange(ResolveTypeReference(element.table, types.begin[1]), stride,
                            sourceBegin, sourceEnd, destinationBegin);
      break;
    case TypeCode::Leaf: {
      const uint8_t kind = types.begin[1];
      // Nothing is written for such a kind; the array and vector paths copy elements flagged
      // trivially copyable as bytes before they get this far.
      if (!LeafOwnsResources(kind)) break;
      CopyEach(element, stride, count, sourceBegin, destinationBegin,
               [kind](void* to, const void* from) { CopyLeaf(kind, to, from); });
      break;
    }
    case TypeCode::FixedArray: {
      const DescriptorCursor inner = ElementCursor(element);
      const uint64_t size = element.size;
      CopyEach(element, stride, count, sourceBegin, destinationBegin,
               [&inner, size](void* to, const void* from) {
                 if (CopiesBytes(inner)) {
                   CopyBytes(to, from, size);
                 } else {
                   CopyByDescriptorRange(inner, inner, from, Bytes(from) + size, to);
                 }
               });
      break;
    }
    case TypeCode::Struct:
    case TypeCode::StructTwoLists: {
      ByteRange first;
      ByteRange second;
      ReadFieldLists(element, first, second);
      const DescriptorTable table = element.table;
      CopyEach(element, stride, count, sourceBegin, destinationBegin,
               [table, first, second](void* to, const void* from) {
                 CopyFieldsByDescriptor(table, first, second, to, from);
               });
      break;
    }
    case TypeCode::Interface:
      CopyEach(element, stride, count, sourceBegin, destinationBegin, CopyInterface);
      break;
    case TypeCode::Vector: {
      const DescriptorCursor inner = ElementCursor(element);
      CopyEach(element, stride, count, sourceBegin, destinationBegin,
               [&inner](void* to, const void* from) {
                 CopyVectorByDescriptor(*static_cast<VectorLayout*>(to),
                                        *static_cast<const VectorLayout*>(from), inner);
               });
      break;
    }
    case TypeCode::Optional: {
      const DescriptorCursor inner = ElementCursor(element);
      CopyEach(element, stride, count, sourceBegin, destinationBegin,
               [&inner](void* to, const void* from) { CopyOptional(inner, to, from); });
      break;
    }
    case TypeCode::InterfaceRef:
      if (RefersToInterface(element)) {
        CopyEach(element, stride, count, sourceBegin, destinationBegin, CopyInterface);
      }
      break;
    case TypeCode::Custom: {
      const SerObjDescriptorHelper* helper = CustomHelperOf(element);
      CopyEach(element, stride, count, sourceBegin, destinationBegin,
               [helper](void* to, const void* from) { helper->Construct(to, from); });
      break;
    }
    default:
      break;
  }
}

void CopyVectorByDescriptor(VectorLayout& destination, const VectorLayout& source,
                            DescriptorCursor element) {
  // The vector is assembled in a local and written out at the very end, so a failure leaves the
  // destination untouched. The allocator reference is taken first, even for an empty source, and
  // each failing path below gives it back.
  VectorLayout copy{nullptr, nullptr, nullptr, source.allocator};
  copy.allocator.AddRef();
  // A length in bytes, not elements. The new block has no spare room: a source using 48 of its 64
  // bytes gives a block of 48.
  const size_t n = static_cast<size_t>(source.end - source.begin);
  if (n != 0) {
    copy.begin = static_cast<uint8_t*>(copy.allocator.Allocate(n));
    if (copy.begin == nullptr) {
      copy.allocator.Release();
      throw std::bad_alloc();
    }
    copy.end = copy.capacityEnd = copy.begin + n;
    try {
      if (CopiesBytes(element)) {
        std::memcpy(copy.begin, source.begin, n);
      } else {
        CopyByDescriptorRange(element, element, source.begin, source.end, copy.begin);
      }
    } catch (...) {
      // The range copy has destroyed its finished elements by now, so only the block and the
      // allocator reference are left to give back, the block first because freeing it goes through
      // the allocator.
      copy.allocator.Deallocate(copy.begin);
      copy.allocator.Release();
      throw;
    }
  }
  // A byte copy, because the destination is raw memory that holds no object to assign to; the
  // reference taken above passes to it with the bytes.
  std::memcpy(static_cast<void*>(&destination), &copy, sizeof(copy));
}

void CopyTypedBlob(PropertyValue& destination, const PropertyValue& source) {
  const DescriptorCursor cursor = source.descriptor;
  void* storage = nullptr;
  // A zero size or a null source value gives a copy with a null value that still carries the
  // descriptor and kind. Otherwise the block must come from malloc, since FreeTypedBlob returns it
  // with free.
  if (cursor.size != 0 && source.value != nullptr) {
    storage = std::malloc(static_cast<size_t>(cursor.size));
    if (storage == nullptr) throw std::bad_alloc();
    if (CopiesBytes(cursor)) {
      CopyBytes(storage, source.value, cursor.size);
    } else {
      try {
        CopyByDescriptor(cursor, storage, source.value);
      } catch (...) {
        std::free(storage);
        throw;
      }
    }
  }
  // The destination is written only from here on, after the last step that can throw.
  std::memcpy(static_cast<void*>(&destination.descriptor), &cursor, sizeof(cursor));
  destination.value = storage;
  destination.kind = source.kind;
}

}  // namespace detail
}  // namespace tova
