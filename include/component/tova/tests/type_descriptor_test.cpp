/*
 * Checks the reading of packed type descriptors: variable-length numbers, length-prefixed blocks,
 * the cursor over a descriptor and the fields of a structure. A stored descriptor is a length, a
 * flags byte, a size and the type bytes, and a cursor either points at those type bytes or holds
 * up to fifteen itself. Readers take a position by reference and move it past what they used, so
 * the tests check the position as well as the value. The last test joins these steps on a
 * structure with two fields.
 */
#include "tova/rtl/type_descriptor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tova/rtl/basic_string.h"
#include "tova/tests/descriptor_builder.h"

namespace tova {
namespace detail {
namespace {

using testing::Bytes;

// Copies the bytes out, so that the pointer form and the inline form can be compared by value.
Bytes TypesOf(const DescriptorCursor& cursor) {
  const ByteRange types = cursor.Types();
  return Bytes(types.begin, types.end);
}

TEST(VarintTest, DecodesAndAdvancesPastExactlyTheBytesRead) {
  struct Case {
    Bytes bytes;
    uint32_t value;
  };
  // Seven bits per byte, lowest first: 0xB0 0x03 is 48 + 3 * 128 = 432. Only four bits of a fifth
  // byte fit in 32, so 0x7F there gives the same value as 0x0F. A fifth byte that still asks for
  // more makes the value 0, with all five consumed.
  const Case cases[] = {
      {{0x00}, 0},
      {{0x7F}, 127},
      {{0x80, 0x01}, 128},
      {{0xB0, 0x03}, 432},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, 0xFFFFFFFFu},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 0xFFFFFFFFu},
      {{0x80, 0x80, 0x80, 0x80, 0x80}, 0},  // malformed
  };
  for (const Case& c : cases) {
    Bytes bytes = c.bytes;
    bytes.push_back(0x55);  // must not be consumed
    const uint8_t* position = bytes.data();
    EXPECT_EQ(ReadVarUInt32(position), c.value) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(position, bytes.data() + c.bytes.size()) << ::testing::PrintToString(c.bytes);
  }
}

TEST(VarintTest, ReadVarBlockReturnsTheBytesAfterTheLength) {
  const Bytes empty = {0x00, 0x42};
  const uint8_t* position = empty.data();
  ByteRange block = ReadVarBlock(position);
  // A zero length gives a null range, not an empty one at the current position, yet the length
  // byte itself is consumed.
  EXPECT_EQ(block.begin, nullptr);
  EXPECT_EQ(block.end, nullptr);
  EXPECT_EQ(position, empty.data() + 1);

  const Bytes three = {0x03, 0x0A, 0x0B, 0x0C, 0x42};
  position = three.data();
  block = ReadVarBlock(position);
  EXPECT_EQ(block.begin, three.data() + 1);
  EXPECT_EQ(Bytes(block.begin, block.end), (Bytes{0x0A, 0x0B, 0x0C}));
  EXPECT_EQ(position, three.data() + 4);

  const Bytes malformed = {0x80, 0x80, 0x80, 0x80, 0x80, 0x01};
  position = malformed.data();
  block = ReadVarBlock(position);
  EXPECT_TRUE(block.empty());
  EXPECT_EQ(block.begin, nullptr);
  // The malformed length counts as 0; its five bytes are passed and the 0x01 after them stays
  // unread.
  EXPECT_EQ(position, malformed.data() + 5);
}

TEST(DescriptorCursorTest, StoredDescriptorGivesPointerFormIntoIt) {
  // The length 4 covers flags, size and two type bytes. Taking off one byte each for flags and
  // size leaves a count of 2, and 0x99 lies outside.
  const Bytes stored = {0x04, 0x1E, 0x04, 0x01, 0x15, 0x99};
  int tableEntry = 0;
  const void* table[] = {&tableEntry};
  DescriptorCursor cursor;
  EXPECT_EQ(&MakeDescriptorCursor(cursor, stored.data(), table), &cursor);
  EXPECT_EQ(cursor.table, table);
  EXPECT_EQ(cursor.size, 4u);
  EXPECT_EQ(cursor.flags, 0x1E);
  EXPECT_FALSE(cursor.IsInline());
  EXPECT_EQ(cursor.typeBytes.reference.data, stored.data() + 3);
  EXPECT_EQ(cursor.typeBytes.reference.count, 2u);
  EXPECT_EQ(TypesOf(cursor), (Bytes{0x01, 0x15}));
}

TEST(DescriptorCursorTest, FiveByteSizeIsWidenedTo64Bits) {
  // Length 8 less one flags byte and five size bytes again leaves two type bytes.
  const Bytes stored = {0x08, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x01, 0x07};
  DescriptorCursor cursor;
  MakeDescriptorCursor(cursor, stored.data(), nullptr);
  EXPECT_EQ(cursor.size, 0xFFFFFFFFull);
  EXPECT_EQ(TypesOf(cursor), (Bytes{0x01, 0x07}));
}

// A length of 0 leaves no room for flags and size, and a malformed one must end the same way
// instead of being read on.
TEST(DescriptorCursorDeathTest, ZeroOrMalformedLengthEndsTheProcess) {
  const Bytes zero = {0x00, 0x1E, 0x04, 0x01, 0x15};
  const Bytes malformed = {0x80, 0x80, 0x80, 0x80, 0x80, 0x1E, 0x04, 0x01, 0x15};
  DescriptorCursor cursor;
  EXPECT_DEATH(MakeDescriptorCursor(cursor, zero.data(), nullptr), "broken type descriptor");
  EXPECT_DEATH(MakeDescriptorCursor(cursor, malformed.data(), nullptr), "broken type descriptor");
}

// The last byte is 15 minus the count: 13 for two type bytes, 0 for fifteen, when all the other
// bytes are in use.
TEST(DescriptorCursorTest, InlineFormKeepsFifteenMinusCountInItsLastByte) {
  const uint8_t types[] = {0x01, 0x07};
  const DescriptorCursor cursor = MakeInlineCursor(nullptr, 48, 0, types, 2);
  EXPECT_TRUE(cursor.IsInline());
  EXPECT_EQ(cursor.typeBytes.area[15], 13);
  EXPECT_EQ(TypesOf(cursor), (Bytes{0x01, 0x07}));

  const Bytes fifteen(15, 0x03);
  const DescriptorCursor full = MakeInlineCursor(nullptr, 0, 0, fifteen.data(), fifteen.size());
  EXPECT_EQ(full.typeBytes.area[15], 0);
  EXPECT_EQ(TypesOf(full), fifteen);

  const DescriptorCursor none = MakeInlineCursor(nullptr, 0, 0, nullptr, 0);
  EXPECT_TRUE(none.Types().empty());
}

TEST(DescriptorCursorTest, BuiltInLeafDescriptors) {
  struct Case {
    DescriptorCursor cursor;
    Bytes types;
    uint8_t flags;
    uint64_t size;
  };
  const Case cases[] = {
      {EmptyValueDescriptor(), {0x01, 0x00}, 0x1F, 0},
      {String8Descriptor(), {0x01, 0x07}, 0x00, sizeof(string8_t)},
      {Int32Descriptor(), {0x01, 0x14}, 0x1E, 4},
      {UInt32Descriptor(), {0x01, 0x15}, 0x1E, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.cursor.table, nullptr);
    EXPECT_TRUE(c.cursor.IsInline());
    EXPECT_EQ(TypesOf(c.cursor), c.types);
    EXPECT_EQ(c.cursor.flags, c.flags);
    EXPECT_EQ(c.cursor.size, c.size);
  }
  // A default value carries the descriptor of the empty type, so its type can be read before
  // anything is assigned.
  const PropertyValue empty;
  EXPECT_EQ(empty.value, nullptr);
  EXPECT_EQ(empty.kind, 0u);
  EXPECT_EQ(TypesOf(empty.descriptor), (Bytes{0x01, 0x00}));
}

// Holds its own copies of name and type bytes, so that whole field lists can be compared with ==.
struct ParsedField {
  std::string name;
  uint32_t offset;
  uint8_t flags;
  uint64_t size;
  Bytes types;
  bool operator==(const ParsedField& o) const {
    return name == o.name && offset == o.offset && flags == o.flags && size == o.size &&
           types == o.types;
  }
};

// The list must be well formed: the loop stops only when a record ends exactly at the end of the
// range. A null range from an empty block has equal ends and yields no fields.
std::vector<ParsedField> ReadFieldList(ByteRange list, DescriptorTable table) {
  std::vector<ParsedField> fields;
  const uint8_t* position = list.begin;
  while (position != list.end) {
    FieldRecord field;
    ReadFieldRecord(position, table, field);
    EXPECT_EQ(field.cursor.table, table);
    fields.push_back({std::string(reinterpret_cast<const char*>(field.name), field.nameLength),
                      field.offset, field.cursor.flags, field.cursor.size, TypesOf(field.cursor)});
  }
  return fields;
}

TEST(DescriptorCursorTest, WorkedExampleStructure) {
  // 0x19 = 25 bytes follow the first: flags, size and 23 type bytes. Those are two leading bytes,
  // the list length 0x14 = 20, and fields of 9 and 11 bytes, each made of name length, name,
  // offset and a stored descriptor.
  const Bytes stored = {0x19, 0x1E, 0x08, 0x04, 0x00, 0x14, 0x02, 0x69, 0x64,
                        0x00, 0x04, 0x1E, 0x04, 0x01, 0x15, 0x04, 0x63, 0x6F,
                        0x64, 0x65, 0x04, 0x04, 0x1E, 0x04, 0x01, 0x14};
  ASSERT_EQ(stored.size(), 26u);
  // The builder writes the same bytes.
  EXPECT_EQ(stored, testing::Stored(
                        0x1E, 8,
                        testing::StructTypes(testing::Cat(
                            {testing::Field("id", 0, testing::Stored(0x1E, 4, {1, 0x15})),
                             testing::Field("code", 4, testing::Stored(0x1E, 4, {1, 0x14}))}))));

  DescriptorCursor cursor;
  MakeDescriptorCursor(cursor, stored.data(), nullptr);
  EXPECT_EQ(cursor.size, 8u);
  EXPECT_EQ(cursor.flags, 0x1E);
  ASSERT_EQ(cursor.typeBytes.reference.count, 23u);
  EXPECT_EQ(cursor.Code(), static_cast<uint8_t>(TypeCode::Struct));

  // Skips the two bytes ahead of the list length, so that ReadVarBlock starts on 0x14.
  const uint8_t* position = cursor.Types().begin + 2;
  const ByteRange list = ReadVarBlock(position);
  EXPECT_EQ(list.size(), 20u);
  EXPECT_EQ(list.end, cursor.Types().end);
  const std::vector<ParsedField> expected = {{"id", 0, 0x1E, 4, {0x01, 0x15}},
                                             {"code", 4, 0x1E, 4, {0x01, 0x14}}};
  EXPECT_EQ(ReadFieldList(list, nullptr), expected);

  const Bytes emptyList = {0x00};
  position = emptyList.data();
  EXPECT_TRUE(ReadFieldList(ReadVarBlock(position), nullptr).empty());
}

}  // namespace
}  // namespace detail
}  // namespace tova
