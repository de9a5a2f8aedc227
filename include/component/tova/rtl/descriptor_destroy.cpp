/*
 * Destroys values in place by walking their type descriptor, as the counterpart of the copy
 * walker, which also calls it to undo a partial copy. The first type byte selects the action;
 * containers recurse into parts that are not trivially destructible, and an owned block is freed
 * after its contents. Array and vector elements go last first, while struct fields go in list
 * order.
 */
#include "tova/rtl/descriptor_destroy.h"

#include <cstdlib>

#include "host_api/tova/iobject.h"
#include "tova/rtl/basic_string.h"
#include "tova/rtl/ser_obj_descriptor_helper.h"

namespace tova {
namespace detail {

namespace {

uint8_t* Bytes(void* p) { return static_cast<uint8_t*>(p); }

bool SkipsDestruction(const DescriptorCursor& cursor) {
  return HasFlag(cursor.flags, DescriptorFlags::TriviallyDestructible);
}

// Calls fn(element) for each of `count` elements from `begin`, the last first.
template <typename Fn>
void ForEachBackward(void* begin, size_t count, uint64_t stride, Fn fn) {
  // Testing i before the decrement makes a count of 0 do nothing and keeps the unsigned index from
  // wrapping inside the body. Three elements with a stride of 16 are visited at offsets 32, 16 and
  // 0.
  for (size_t i = count; i-- > 0;) fn(Bytes(begin) + i * stride);
}

void DestroyLeaf(uint8_t kind, void* value) {
  switch (static_cast<PropertyKind>(kind)) {
    case PropertyKind::String8:
      static_cast<string8_t*>(value)->~string8_t();
      break;
    case PropertyKind::String16:
      static_cast<string16_t*>(value)->~string16_t();
      break;
    case PropertyKind::String32:
      static_cast<string32_t*>(value)->~string32_t();
      break;
    case PropertyKind::Nested:
      FreeTypedBlob(*static_cast<PropertyValue*>(value));
      break;
    default:
      break;
  }
}

void ReleaseInterface(void* value) {
  IObject* object = *static_cast<IObject**>(value);
  // The stored pointer is not cleared, so the same value must not be released a second time.
  if (object != nullptr) object->Release();
}

void DestroyVector(const DescriptorCursor& element, void* value) {
  VectorLayout& vector = *static_cast<VectorLayout*>(value);
  // The order matters: the elements live in the buffer and the buffer goes back through the
  // allocator, so the allocator reference is dropped last.
  if (!SkipsDestruction(element)) {
    DestroyByDescriptorRange(element, element, vector.begin, vector.end);
  }
  vector.end = vector.begin;
  if (vector.begin != nullptr) vector.allocator.Deallocate(vector.begin);
  // Runs even without a buffer, since an empty vector made by CopyVectorByDescriptor holds an
  // allocator reference too.
  vector.allocator.Release();
}

// Presence byte of an optional whose inner value is `inner`.
bool IsEngaged(const DescriptorCursor& inner, const void* value) {
  return static_cast<const uint8_t*>(value)[inner.size] != 0;
}

void DestroyFieldList(DescriptorTable table, ByteRange list, void* structure) {
  const uint8_t* position = list.begin;
  while (position != list.end) {
    FieldRecord field;
    // Moves position past the record, so it has to run for trivially destructible fields as well.
    ReadFieldRecord(position, table, field);
    if (!SkipsDestruction(field.cursor))
      DestroyByDescriptor(field.cursor, Bytes(structure) + field.offset);
  }
}

}  // namespace

void DestroyByDescriptor(const DescriptorCursor& cursor, void* value) noexcept {
  const ByteRange types = cursor.Types();
  if (types.empty()) return;
  switch (static_cast<TypeCode>(*types.begin)) {
    case TypeCode::TypeRef:
      DestroyByDescriptor(ResolveTypeReference(cursor.table, types.begin[1]), value);
      break;
    case TypeCode::Leaf:
      DestroyLeaf(types.begin[1], value);
      break;
    case TypeCode::FixedArray: {
      const DescriptorCursor element = ElementCursor(cursor);
      if (!SkipsDestruction(element)) {
        DestroyByDescriptorRange(element, element, value, Bytes(value) + cursor.size);
      }
      break;
    }
    case TypeCode::Struct:
    case TypeCode::StructTwoLists: {
      ByteRange first;
      ByteRange second;
      ReadFieldLists(cursor, first, second);
      DestroyFieldsByDescriptor(cursor.table, first, second, value);
      break;
    }
    case TypeCode::Interface:
      ReleaseInterface(value);
      break;
    case TypeCode::Vector:
      DestroyVector(ElementCursor(cursor), value);
      break;
    case TypeCode::Optional: {
      const DescriptorCursor inner = ElementCursor(cursor);
      // With a presence byte of 0 the inner bytes may never have been written, as CopyOptional
      // leaves them, so they must not be treated as a value.
      if (IsEngaged(inner, value) && !SkipsDestruction(inner)) DestroyByDescriptor(inner, value);
      break;
    }
    case TypeCode::InterfaceRef:
      if (RefersToInterface(cursor)) ReleaseInterface(value);
      break;
    case TypeCode::Custom:
      CustomHelperOf(cursor)->Destroy(value);
      break;
    default:
      break;
  }
}

void DestroyByDescriptorRange(const DescriptorCursor& element, const DescriptorCursor& stride,
                              void* begin, void* end) noexcept {
  // The end need not be that of a full array: after a partial copy it is the address behind the
  // last completed element. A count of 0 returns at once.
  const size_t count = ElementCount(begin, end, stride.size);
  if (count == 0) return;
  const ByteRange types = element.Types();
  if (types.empty()) return;
  const uint64_t step = stride.size;
  switch (static_cast<TypeCode>(*types.begin)) {
    case TypeCode::TypeRef:
      // The resolved type replaces the element only; the caller's stride still gives the distance
      // between values.
      DestroyByDescriptorRange(ResolveTypeReference(element.table, types.begin[1]), stride, begin,
                               end);
      break;
    case TypeCode::Leaf: {
      const uint8_t kind = types.begin[1];
      if (!LeafOwnsResources(kind)) break;
      ForEachBackward(begin, count, step, [kind](void* item) { DestroyLeaf(kind, item); });
      break;
    }
    case TypeCode::FixedArray: {
      const DescriptorCursor inner = ElementCursor(element);
      if (SkipsDestruction(inner)) break;
      const uint64_t size = element.size;
      ForEachBackward(begin, count, step, [&inner, size](void* item) {
        // Each item is itself a range of element.size bytes with the inner size as its stride: an
        // item of 48 bytes with an inner size of 16 holds 3 values, destroyed last first.
        DestroyByDescriptorRange(inner, inner, item, Bytes(item) + size);
      });
      break;
    }
    case TypeCode::Struct:
    case TypeCode::StructTwoLists: {
      ByteRange first;
      ByteRange second;
      ReadFieldLists(element, first, second);
      const DescriptorTable table = element.table;
      ForEachBackward(begin, count, step, [table, first, second](void* item) {
        DestroyFieldsByDescriptor(table, first, second, item);
      });
      break;
    }
    case TypeCode::Interface:
      ForEachBackward(begin, count, step, ReleaseInterface);
      break;
    case TypeCode::Vector: {
      const DescriptorCursor inner = ElementCursor(element);
      ForEachBackward(begin, count, step, [&inner](void* item) { DestroyVector(inner, item); });
      break;
    }
    case TypeCode::Optional: {
      const DescriptorCursor inner = ElementCursor(element);
      if (SkipsDestruction(inner)) break;
      ForEachBackward(begin, count, step, [&inner](void* item) {
        if (IsEngaged(inner, item)) DestroyByDescriptor(inner, item);
      });
      break;
    }
    case TypeCode::InterfaceRef:
      if (RefersToInterface(element)) ForEachBackward(begin, count, step, ReleaseInterface);
      break;
    case TypeCode::Custom: {
      const SerObjDescriptorHelper* helper = CustomHelperOf(element);
      ForEachBackward(begin, count, step, [helper](void* item) { helper->Destroy(item); });
      break;
    }
    default:
      break;
  }
}

void DestroyFieldsByDescriptor(DescriptorTable table, ByteRange first, ByteRange second,
                               void* structure) noexcept {
  DestroyFieldList(table, first, structure);
  DestroyFieldList(table, second, structure);
}

void FreeTypedBlob(PropertyValue& holder) noexcept {
  // A holder without a block, such as CopyTypedBlob makes for a zero size, has nothing to destroy
  // or free.
  if (holder.value == nullptr) return;
  if (!SkipsDestruction(holder.descriptor)) DestroyByDescriptor(holder.descriptor, holder.value);
  // Pairs with the malloc in CopyTypedBlob. The holder keeps the old address, so it must not be
  // passed here again.
  std::free(holder.value);
}

}  // namespace detail
}  // namespace tova
