// Compact type descriptors: short byte strings that tell the destroy and copy walkers how a
// value is laid out (size, flags, type code and arguments), the cursor through which the
// walkers read one, and the typed value holder of exception properties. Descriptors and
// their tables are program data, immutable and trusted; any thread may read them. A cursor
// is a plain value owned by its user; nothing here allocates or locks.
#ifndef TOVA_RTL_TYPE_DESCRIPTOR_H_
#define TOVA_RTL_TYPE_DESCRIPTOR_H_

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "tova/rtl/abi_allocator.h"

namespace tova {

class SerObjDescriptorHelper;

namespace detail {

// [begin, end) of bytes; both null when empty.
struct ByteRange {
  const uint8_t* begin = nullptr;
  const uint8_t* end = nullptr;

  bool empty() const noexcept { return begin == end; }
  size_t size() const noexcept { return static_cast<size_t>(end - begin); }
};

// Reads an unsigned little-endian base-128 number of at most 5 bytes and moves the position
// past the bytes read. A fifth byte with its high bit set (malformed) gives 0, after 5 bytes.
uint32_t ReadVarUInt32(const uint8_t*& position) noexcept;

// Reads a varint length n and returns the n bytes that follow it, leaving the position after
// them. n == 0 or a malformed length give the empty range, the position after the length.
ByteRange ReadVarBlock(const uint8_t*& position) noexcept;

// The first type byte of a descriptor. Codes 2, 10 and above 11 carry no action.
enum class TypeCode : uint8_t {
  TypeRef = 0,
  Leaf = 1,
  FixedArray = 3,
  Struct = 4,
  StructTwoLists = 5,
  Interface = 6,
  Vector = 7,
  Optional = 8,
  InterfaceRef = 9,
  Custom = 11,
};

// Bits of the flags byte that the walkers read; 1, 2 and 16 are carried unread.
enum class DescriptorFlags : uint8_t {
  TriviallyDestructible = 4,
  TriviallyCopyable = 8,
};

inline bool HasFlag(uint8_t flags, DescriptorFlags flag) noexcept {
  return (flags & static_cast<uint8_t>(flag)) != 0;
}

// Leaf kinds: the kind byte of a Leaf descriptor and the kind of a PropertyValue.
enum class PropertyKind : uint32_t {
  None = 0,
  String8 = 7,   // tova::string8_t
  String16 = 8,  // tova::string16_t
  String32 = 9,  // tova::string32_t
  Int32 = 20,
  UInt32 = 21,
  Int64 = 22,
  UInt64 = 23,
  Nested = 32,  // a nested PropertyValue
};

// A descriptor table: pointer-sized entries. Entries named by TypeRef and InterfaceRef point
// to a TypeReference; for a Custom descriptor the table pointer designates the type's
// serialization record (see ser_obj_descriptor_helper.h).
using DescriptorTable = const void* const*;

// A stored descriptor together with the table its own references resolve against.
struct TypeReference {
  const uint8_t* descriptor;
  DescriptorTable table;
};

// One value's type as the walkers read it. Pointer form: the type bytes are {pointer, count}
// into a stored descriptor. Inline form (marker bit 0): up to 15 type bytes in the area, whose
// last byte holds 15 minus their count. Owns nothing; copying is a byte copy.
struct DescriptorCursor {
  static constexpr size_t kInlineArea = 16;
  static constexpr size_t kMaxInlineTypeBytes = kInlineArea - 1;

  DescriptorTable table = nullptr;
  uint64_t size = 0;
  uint8_t flags = 0;
  uint8_t inlineMarker = 0;
  union TypeBytes {
    struct Reference {
      const uint8_t* data;
      uint64_t count;
    } reference;
    uint8_t area[kInlineArea];
  } typeBytes = {};

  bool IsInline() const noexcept { return (inlineMarker & 1) != 0; }
  // The type bytes by the one rule every walker uses.
  ByteRange Types() const noexcept;
  // The first type byte (the type code as a raw byte); 0xFF when there are no type bytes.
  uint8_t Code() const noexcept;
};

static_assert(std::is_trivially_copyable<DescriptorCursor>::value, "cursor is a byte copy");
static_assert(sizeof(DescriptorCursor) == 40, "table, size, flags, marker, type bytes");

// Fills `cursor` from a stored descriptor (length varint, flags, size varint, type bytes) and
// its table; pointer form, pointing into the descriptor. A zero or malformed length ends the
// process. Returns the cursor.
DescriptorCursor& MakeDescriptorCursor(DescriptorCursor& cursor, const uint8_t* descriptor,
                                       DescriptorTable table) noexcept;

// One record of a field list (Struct and StructTwoLists).
struct FieldRecord {
  const uint8_t* name = nullptr;  // not terminated
  uint8_t nameLength = 0;
  uint32_t offset = 0;
  DescriptorCursor cursor;  // made as MakeDescriptorCursor makes it, with the given table
};

// Reads the field record at `position` inside a field list and leaves the position right after
// the field's descriptor. A zero or malformed descriptor length ends the process.
void ReadFieldRecord(const uint8_t*& position, DescriptorTable table, FieldRecord& field) noexcept;

// The cursor of the element (codes 3 and 7) or inner value (code 8) of `cursor`: same table,
// the element flags and size that follow the code, pointer form over the remaining type bytes.
DescriptorCursor ElementCursor(const DescriptorCursor& cursor) noexcept;

// The cursor of table entry `index` (codes 0 and 9): the entry's descriptor with its own table.
DescriptorCursor ResolveTypeReference(DescriptorTable table, uint8_t index) noexcept;

// The field list of a Struct, or both lists of a StructTwoLists (the second stays empty for a
// Struct), read after the code and its unread byte.
void ReadFieldLists(const DescriptorCursor& cursor, ByteRange& first, ByteRange& second) noexcept;

// Leaf kinds that own something the walkers release and copy: strings and nested holders.
bool LeafOwnsResources(uint8_t kind) noexcept;

// Code 9: true when the referenced descriptor's first type byte, read as a varint, is 6.
bool RefersToInterface(const DescriptorCursor& cursor) noexcept;

// Code 11: the helper in the fifth field of the record that the table pointer designates.
const SerObjDescriptorHelper* CustomHelperOf(const DescriptorCursor& cursor) noexcept;

// Memory form of a tova::types::vector_t whose element type only a descriptor knows.
struct VectorLayout {
  uint8_t* begin;
  uint8_t* end;
  uint8_t* capacityEnd;
  abi_v1_allocator allocator;  // null: malloc and free
};

// Number of whole elements of `stride` bytes in [begin, end). A zero stride with a non-empty
// range ends the process.
size_t ElementCount(const void* begin, const void* end, uint64_t stride) noexcept;

// An inline cursor holding `count` type bytes (at most 15; more ends the process).
DescriptorCursor MakeInlineCursor(DescriptorTable table, uint64_t size, uint8_t flags,
                                  const uint8_t* typeBytes, size_t count) noexcept;

// Built-in leaf descriptors of exception property values (null table, inline type bytes).
DescriptorCursor EmptyValueDescriptor() noexcept;  // 01 00, flags 0x1F, size 0
DescriptorCursor String8Descriptor() noexcept;     // 01 07, flags 0x00, sizeof(string8_t)
DescriptorCursor Int32Descriptor() noexcept;       // 01 14, flags 0x1E, size 4
DescriptorCursor UInt32Descriptor() noexcept;      // 01 15, flags 0x1E, size 4

// A value in its own malloc block together with its descriptor and kind. Block: the
// descriptor's size in bytes, null when that is 0 or the holder is empty or moved from.
// The holder owns the block; FreeTypedBlob (descriptor_destroy.h) ends it, CopyTypedBlob
// (descriptor_copy.h) copies it. A plain record: construction, moves and the end of the block
// are the owner's business.
struct PropertyValue {
  DescriptorCursor descriptor = EmptyValueDescriptor();
  void* value = nullptr;
  uint32_t kind = 0;
};

// Ends the process on a broken descriptor invariant (zero or malformed length, zero element
// size of a non-empty range). Descriptors are program data, so this is a program fault.
[[noreturn]] void BrokenDescriptor(const char* what) noexcept;

// Reads a descriptor length varint; ends the process when it is 0 or malformed.
uint32_t ReadDescriptorLength(const uint8_t*& position) noexcept;

}  // namespace detail
}  // namespace tova

#endif  // TOVA_RTL_TYPE_DESCRIPTOR_H_
