/*
 * Decodes compact byte descriptions of types into cursors, which the caller uses to walk fields,
 * elements and referenced types. Integers are variable-length, and the reading functions advance
 * the caller's position, so they must run in the order in which the bytes are laid out. A cursor
 * either points into the descriptor, which must then outlive it, or carries a few type bytes
 * inside itself; Types() hides the difference. Descriptors found to be malformed where no sensible
 * result exists end the process through BrokenDescriptor.
 */
#include "tova/rtl/type_descriptor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tova/rtl/basic_string.h"
#include "tova/rtl/ser_obj_descriptor_helper.h"
#include "tova/rtl/vector.h"

namespace tova {
namespace detail {

namespace {

// Decodes one varint; false (value 0) when the fifth byte has its high bit set.
bool ReadVarint(const uint8_t*& position, uint32_t& value) noexcept {
  uint32_t result = 0;
  // Each byte gives seven bits, lowest first, and a set high bit means another follows: 0xAC 0x02
  // is 0x2C + (2 << 7) = 300.
  for (int i = 0; i < 4; ++i) {
    const uint8_t byte = *position++;
    result |= static_cast<uint32_t>(byte & 0x7F) << (7 * i);
    if ((byte & 0x80) == 0) {
      value = result;
      return true;
    }
  }
  // The position has moved past all five bytes even when the value is then rejected.
  const uint8_t last = *position++;
  if ((last & 0x80) != 0) {
    value = 0;
    return false;
  }
  // Only the low four bits of the fifth byte fit into 32 bits; the shift drops the others.
  value = result | (static_cast<uint32_t>(last) << 28);
  return true;
}

// Fills the cursor (pointer form) and returns the descriptor's end.
const uint8_t* FillCursor(DescriptorCursor& cursor, const uint8_t* descriptor,
                          DescriptorTable table) noexcept {
  const uint8_t* position = descriptor;
  const uint32_t length = ReadDescriptorLength(position);
  // The length does not count its own bytes, so the end is measured from the position after it.
  const uint8_t* end = position + length;
  cursor.table = table;
  cursor.flags = *position++;
  cursor.size = ReadVarUInt32(position);
  cursor.inlineMarker = 0;
  cursor.typeBytes.reference.data = position;
  // If the flags and size ran past the end, the count becomes 0 instead of wrapping to a huge
  // value.
  cursor.typeBytes.reference.count = position <= end ? static_cast<uint64_t>(end - position) : 0;
  return end;
}

DescriptorCursor LeafDescriptor(uint8_t kind, uint8_t flags, uint64_t size) noexcept {
  const uint8_t typeBytes[2] = {static_cast<uint8_t>(TypeCode::Leaf), kind};
  return MakeInlineCursor(nullptr, size, flags, typeBytes, sizeof(typeBytes));
}

}  // namespace

uint32_t ReadVarUInt32(const uint8_t*& position) noexcept {
  uint32_t value = 0;
  ReadVarint(position, value);
  return value;
}

// A zero or malformed length gives an empty range, with the position just after the length bytes;
// otherwise the position moves past the whole block.
ByteRange ReadVarBlock(const uint8_t*& position) noexcept {
  uint32_t length = 0;
  if (!ReadVarint(position, length) || length == 0) return ByteRange();
  ByteRange block{position, position + length};
  position = block.end;
  return block;
}

// Unlike ReadVarUInt32, which turns a malformed number into 0, this aborts, so callers get a
// length of at least 1.
uint32_t ReadDescriptorLength(const uint8_t*& position) noexcept {
  uint32_t length = 0;
  if (!ReadVarint(position, length) || length == 0) {
    BrokenDescriptor("zero or malformed descriptor length");
  }
  return length;
}

void BrokenDescriptor(const char* what) noexcept {
  std::fprintf(stderr, "tova: broken type descriptor: %s\n", what);
  std::abort();
}

ByteRange DescriptorCursor::Types() const noexcept {
  if (IsInline()) {
    // The last byte of the area holds the unused room, as MakeInlineCursor wrote it, so the count
    // is the maximum minus that byte.
    const size_t count = kMaxInlineTypeBytes - typeBytes.area[kInlineArea - 1];
    return ByteRange{typeBytes.area, typeBytes.area + count};
  }
  return ByteRange{typeBytes.reference.data, typeBytes.reference.data + typeBytes.reference.count};
}

uint8_t DescriptorCursor::Code() const noexcept {
  const ByteRange types = Types();
  // 0xFF stands for a cursor without type bytes, so no byte is read from an empty range.
  return types.empty() ? 0xFF : *types.begin;
}

DescriptorCursor& MakeDescriptorCursor(DescriptorCursor& cursor, const uint8_t* descriptor,
                                       DescriptorTable table) noexcept {
  FillCursor(cursor, descriptor, table);
  return cursor;
}

// The name is not copied: it points into the descriptor and is bounded by nameLength. The position
// ends after the field's nested descriptor, ready for the next record.
void ReadFieldRecord(const uint8_t*& position, DescriptorTable table, FieldRecord& field) noexcept {
  field.nameLength = *position++;
  field.name = position;
  position += field.nameLength;
  field.offset = ReadVarUInt32(position);
  position = FillCursor(field.cursor, position, table);
}

DescriptorCursor ElementCursor(const DescriptorCursor& cursor) noexcept {
  const ByteRange types = cursor.Types();
  // Skips the container's type code. The element's flags, size and type bytes follow without a
  // length of their own, so they extend to the end of the container's type bytes.
  const uint8_t* position = types.begin + 1;
  DescriptorCursor element;
  element.table = cursor.table;
  element.flags = *position++;
  element.size = ReadVarUInt32(position);
  element.inlineMarker = 0;
  element.typeBytes.reference.data = position;
  element.typeBytes.reference.count =
      position <= types.end ? static_cast<uint64_t>(types.end - position) : 0;
  return element;
}

DescriptorCursor ResolveTypeReference(DescriptorTable table, uint8_t index) noexcept {
  const TypeReference* entry = static_cast<const TypeReference*>(table[index]);
  DescriptorCursor cursor;
  // The entry brings its own table, since indexes inside the referenced descriptor count in that
  // table, not in the caller's.
  MakeDescriptorCursor(cursor, entry->descriptor, entry->table);
  return cursor;
}

void ReadFieldLists(const DescriptorCursor& cursor, ByteRange& first, ByteRange& second) noexcept {
  // The first list's length starts at the third type byte; the second list directly follows the
  // first and is read only for StructTwoLists.
  const uint8_t* position = cursor.Types().begin + 2;
  first = ReadVarBlock(position);
  second = ByteRange();
  if (cursor.Code() == static_cast<uint8_t>(TypeCode::StructTwoLists)) {
    second = ReadVarBlock(position);
  }
}

bool LeafOwnsResources(uint8_t kind) noexcept {
  switch (static_cast<PropertyKind>(kind)) {
    case PropertyKind::String8:
    case PropertyKind::String16:
    case PropertyKind::String32:
    case PropertyKind::Nested:
      return true;
    default:
      return false;
  }
}

// The type byte after the code is the index into the cursor's table; the answer depends on the
// type found there, not on the reference itself.
bool RefersToInterface(const DescriptorCursor& cursor) noexcept {
  const DescriptorCursor target = ResolveTypeReference(cursor.table, cursor.Types().begin[1]);
  const ByteRange types = target.Types();
  if (types.empty()) return false;
  const uint8_t* position = types.begin;
  return ReadVarUInt32(position) == static_cast<uint32_t>(TypeCode::Interface);
}

// Valid only for a Custom cursor, whose table pointer really designates a SerObjDescriptor; for
// another type this would read table entries as a record.
const SerObjDescriptorHelper* CustomHelperOf(const DescriptorCursor& cursor) noexcept {
  return static_cast<const SerObjDescriptor*>(static_cast<const void*>(cursor.table))->helper;
}

size_t ElementCount(const void* begin, const void* end, uint64_t stride) noexcept {
  // Comes before the stride check, so an empty range, two null pointers included, gives 0 even
  // with a zero stride.
  if (begin == end) return 0;
  if (stride == 0) BrokenDescriptor("zero element size");
  const size_t bytes =
      static_cast<size_t>(static_cast<const uint8_t*>(end) - static_cast<const uint8_t*>(begin));
  // Rounds down: 26 bytes with a stride of 8 count as 3 elements.
  return bytes / stride;
}

DescriptorCursor MakeInlineCursor(DescriptorTable table, uint64_t size, uint8_t flags,
                                  const uint8_t* typeBytes, size_t count) noexcept {
  if (count > DescriptorCursor::kMaxInlineTypeBytes) BrokenDescriptor("too many inline type bytes");
  DescriptorCursor cursor;
  cursor.table = table;
  cursor.size = size;
  cursor.flags = flags;
  cursor.inlineMarker = 1;
  // With a count of 0 the source is not touched, so typeBytes may then be null.
  if (count != 0) std::memcpy(cursor.typeBytes.area, typeBytes, count);
  // Stores the free room that Types() subtracts again; the check above keeps this from going
  // negative.
  cursor.typeBytes.area[DescriptorCursor::kInlineArea - 1] =
      static_cast<uint8_t>(DescriptorCursor::kMaxInlineTypeBytes - count);
  return cursor;
}

DescriptorCursor EmptyValueDescriptor() noexcept {
  return LeafDescriptor(static_cast<uint8_t>(PropertyKind::None), 0x1F, 0);
}

DescriptorCursor String8Descriptor() noexcept {
  return LeafDescriptor(static_cast<uint8_t>(PropertyKind::String8), 0x00, sizeof(string8_t));
}

DescriptorCursor Int32Descriptor() noexcept {
  return LeafDescriptor(static_cast<uint8_t>(PropertyKind::Int32), 0x1E, 4);
}

DescriptorCursor UInt32Descriptor() noexcept {
  return LeafDescriptor(static_cast<uint8_t>(PropertyKind::UInt32), 0x1E, 4);
}

// Compares sizes only: a reordering of the vector's members that keeps its size would go unnoticed
// here.
static_assert(sizeof(VectorLayout) == sizeof(types::vector_t<uint8_t>), "vector layout");

}  // namespace detail
}  // namespace tova
