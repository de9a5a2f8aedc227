/*
 * Checks that a walk over a type descriptor ends the values it describes, in the expected order,
 * and leaves plain data alone. Tests build values in raw memory and note the addresses of their
 * heap blocks before the walk, because the strings are gone afterwards. The logging allocator
 * lists freed blocks in order, and that list is compared with the noted addresses. Interface
 * pointers are followed through an object's reference count instead, and custom types through the
 * log of their helper.
 */
#include "tova/rtl/descriptor_destroy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "tova/rtl/basic_string.h"
#include "tova/rtl/vector.h"
#include "tova/tests/descriptor_builder.h"
#include "tova/tests/descriptor_test_support.h"

namespace tova {
namespace detail {
namespace {

using testing::ArrayTypes;
using testing::Bytes;
using testing::Cat;
using testing::Field;
using testing::LeafTypes;
using testing::OptionalTypes;
using testing::Stored;
using testing::VectorTypes;

constexpr uint32_t kS = sizeof(string8_t);
// Too long for the inline buffer, so each string made from it owns one heap block and shows up as
// one entry in the list of frees.
const char kLong[] = "a text longer than fifteen bytes";

DescriptorCursor CursorOf(const Bytes& stored, DescriptorTable table = nullptr) {
  DescriptorCursor cursor;
  return MakeDescriptorCursor(cursor, stored.data(), table);
}

// Raw, suitably aligned memory for values built in place.
struct alignas(16) Storage {
  // No destructor runs for what is placed here; the walk under test has to end it, or TearDown
  // finds it still alive.
  unsigned char bytes[256];
};

class DestroyTest : public ::testing::Test {
 protected:
  // Catches what the order checks cannot: a block that was never freed, or an allocator reference
  // that was kept.
  void TearDown() override {
    EXPECT_EQ(allocator.live, 0);
    EXPECT_EQ(allocator.RefCount(), 0);
  }
  string8_t* NewString(void* at, const char* text) { return new (at) string8_t(text, &allocator); }

  testing::LoggingAllocator allocator;
  Storage storage;
};

TEST_F(DestroyTest, PlainLeavesAndActionlessCodesLeaveTheValueAlone) {
  const Bytes descriptors[] = {
      Stored(0, 4, LeafTypes(20)), Stored(0, 8, LeafTypes(23)), Stored(0, 0, LeafTypes(0)),
      Stored(0, 16, {2}),          Stored(0, 16, {10}),         Stored(0, 16, {12}),
      Stored(0, 16, {255}),
  };
  for (const Bytes& stored : descriptors) {
    // Filled anew for each descriptor, so a changed byte can be put down to the descriptor named
    // in the message.
    std::memset(storage.bytes, 0xAB, sizeof(storage.bytes));
    DestroyByDescriptor(CursorOf(stored), storage.bytes);
    for (unsigned char byte : storage.bytes)
      ASSERT_EQ(byte, 0xAB) << ::testing::PrintToString(stored);
  }
}

TEST_F(DestroyTest, FixedArrayOfStringsDestroysTheLastFirst) {
  void* expected[3];
  // Filled from the back: the block of string 0 goes to slot 2 and that of string 2 to slot 0,
  // which gives the order last first.
  for (int i = 0; i < 3; ++i) expected[2 - i] = NewString(storage.bytes + i * kS, kLong)->data();
  DestroyByDescriptor(CursorOf(Stored(0, 3 * kS, ArrayTypes(0, kS, LeafTypes(7)))), storage.bytes);
  EXPECT_EQ(allocator.frees, std::vector<void*>(expected, expected + 3));
}

TEST_F(DestroyTest, VectorOfStringsDestroysElementsLastFirstThenBufferThenAllocator) {
  using Strings = types::vector_t<string8_t>;
  Strings* strings = new (storage.bytes) Strings(&allocator);
  for (int i = 0; i < 3; ++i) strings->emplace_back(kLong, &allocator);
  // The element buffer comes last because the strings live inside it and have to be ended before
  // it is freed.
  const std::vector<void*> expected = {(*strings)[2].data(), (*strings)[1].data(),
                                       (*strings)[0].data(), strings->data()};
  // Growth in emplace_back can free smaller buffers; clearing the list leaves only the frees made
  // by the walk.
  allocator.frees.clear();

  DestroyByDescriptor(CursorOf(Stored(0, sizeof(Strings), VectorTypes(0, kS, LeafTypes(7)))),
                      storage.bytes);
  EXPECT_EQ(allocator.frees, expected);
  // The storage itself is still there, so the pointers can be read: the walk has set end back to
  // begin.
  EXPECT_EQ(strings->end(), strings->begin());
}

TEST_F(DestroyTest, VectorWithoutBufferStillReleasesItsAllocator) {
  using Strings = types::vector_t<string8_t>;
  Strings* strings = new (storage.bytes) Strings(&allocator);
  // The vector takes its reference at construction, before it has a buffer, so the walk has to
  // release it even when there is nothing to free.
  ASSERT_EQ(allocator.RefCount(), 1);
  DestroyByDescriptor(CursorOf(Stored(0, sizeof(Strings), VectorTypes(0, kS, LeafTypes(7)))),
                      storage.bytes);
  EXPECT_TRUE(allocator.frees.empty());
  EXPECT_EQ(strings->begin(), nullptr);
}

TEST_F(DestroyTest, OptionalDestroysItsInnerValueOnlyWhenPresent) {
  const Bytes stored = Stored(0, kS + 1, OptionalTypes(0, kS, LeafTypes(7)));
  const DescriptorCursor cursor = CursorOf(stored);
  string8_t* inner = NewString(storage.bytes, kLong);
  // The engaged byte sits right behind the string. At 0 the walk must ignore the string, although
  // a live one is there.
  storage.bytes[kS] = 0;
  DestroyByDescriptor(cursor, storage.bytes);
  EXPECT_TRUE(allocator.frees.empty());
  EXPECT_EQ(inner->view(), kLong);  // still alive

  storage.bytes[kS] = 1;
  void* text = inner->data();
  DestroyByDescriptor(cursor, storage.bytes);
  EXPECT_EQ(allocator.frees, std::vector<void*>{text});
  // The walk ends the inner value but does not reset the engaged byte.
  EXPECT_EQ(storage.bytes[kS], 1);
}

TEST_F(DestroyTest, InterfacePointersAndInterfaceReferences) {
  testing::CountedObject object;
  // Two references are taken by hand; the walks below have to release exactly these two.
  object.AddRef();
  object.AddRef();
  const Bytes interfaceStored = Stored(0, 8, testing::InterfaceTypes());
  const Bytes stringStored = Stored(0, kS, LeafTypes(7));
  const TypeReference toInterface{interfaceStored.data(), nullptr};
  const TypeReference toString{stringStored.data(), nullptr};
  const void* table[] = {&toInterface, &toString};

  IObject* slots[2] = {object.AsPrimary(), nullptr};
  DestroyByDescriptor(CursorOf(interfaceStored), &slots[1]);  // null: no call
  EXPECT_EQ(object.RefCount(), 2);
  // Entry 1 of the table is the string, so this reference does not lead to an interface and the
  // pointer is left alone.
  DestroyByDescriptor(CursorOf(Stored(0, 8, {9, 1}), table), &slots[0]);  // not an interface
  EXPECT_EQ(object.RefCount(), 2);
  DestroyByDescriptor(CursorOf(Stored(0, 8, {9, 0}), table), &slots[0]);
  EXPECT_EQ(object.RefCount(), 1);
  // The slot still holds its pointer after the first release, so the range releases the second
  // reference through it. The null in the other slot is passed over.
  DestroyByDescriptorRange(CursorOf(interfaceStored), CursorOf(interfaceStored), slots, slots + 2);
  EXPECT_EQ(object.RefCount(), 0);
}

TEST_F(DestroyTest, StructWithTwoListsDestroysTheFirstListFirst) {
  // First list: the string at offset kS and a trivially destructible field whose type bytes
  // would be unreadable (a type reference into a null table); second list: the string at 0.
  const Bytes first = Cat({Field("late", kS, Stored(0, kS, LeafTypes(7))),
                           Field("skip", 2 * kS, Stored(0x1E, 4, {0, 0}))});
  const Bytes second = Field("early", 0, Stored(0, kS, LeafTypes(7)));
  const Bytes stored = Stored(0, 2 * kS + 4, testing::StructTwoListsTypes(first, second));
  const DescriptorCursor cursor = CursorOf(stored);
  void* atZero = NewString(storage.bytes, kLong)->data();
  void* atS = NewString(storage.bytes + kS, kLong)->data();
  DestroyByDescriptor(cursor, storage.bytes);
  // The string of the first list lies at the higher offset, so this order shows that the walk
  // follows the lists and not the offsets.
  EXPECT_EQ(allocator.frees, (std::vector<void*>{atS, atZero}));
}

TEST_F(DestroyTest, TypeReferencesAreFollowedForValuesAndRanges) {
  const Bytes stringStored = Stored(0, kS, LeafTypes(7));
  const TypeReference toString{stringStored.data(), nullptr};
  const void* table[] = {&toString};
  void* first = NewString(storage.bytes, kLong)->data();
  void* second = NewString(storage.bytes + kS, kLong)->data();
  // The element type {0, 0} refers to entry 0 of the table. The array must resolve it to the
  // string before it can end its elements, again the last first.
  DestroyByDescriptor(CursorOf(Stored(0, 2 * kS, ArrayTypes(0, kS, {0, 0})), table), storage.bytes);
  EXPECT_EQ(allocator.frees, (std::vector<void*>{second, first}));
}

TEST_F(DestroyTest, CustomTypesGoToTheirHelperLastFirst) {
  testing::LoggingHelper helper;
  const SerObjDescriptor record{1, "custom", sizeof(testing::CustomValue), nullptr, &helper};
  // With type code 11 the table pointer is the custom type's record, through which the walk finds
  // the helper.
  const auto table = reinterpret_cast<DescriptorTable>(&record);
  testing::CustomValue values[3] = {{1}, {2}, {3}};
  const Bytes stored = Stored(0, sizeof(values[0]), {11});
  const DescriptorCursor element = CursorOf(stored, table);
  DestroyByDescriptorRange(element, element, values, values + 3);
  DestroyByDescriptor(element, &values[0]);
  // The first three entries come from the range, in reverse order; the fourth comes from the
  // single value.
  EXPECT_EQ(helper.log,
            (std::vector<std::string>{"destroy 3", "destroy 2", "destroy 1", "destroy 1"}));
}

TEST_F(DestroyTest, FreeTypedBlobDestroysThroughTheHolderDescriptor) {
  PropertyValue empty;
  FreeTypedBlob(empty);  // null block: nothing to do

  PropertyValue number;
  number.descriptor = UInt32Descriptor();
  number.value = std::malloc(4);
  number.kind = 21;
  FreeTypedBlob(number);  // freed without a walk (a leak would fail the sanitizer run)

  // A nested holder of a string inside a holder.
  PropertyValue text;
  text.descriptor = String8Descriptor();
  text.value = std::malloc(kS);
  text.kind = 7;
  void* heapText = NewString(text.value, kLong)->data();
  PropertyValue outer;
  const uint8_t nestedTypes[] = {1, 32};
  outer.descriptor = MakeInlineCursor(nullptr, sizeof(PropertyValue), 0, nestedTypes, 2);
  outer.value = std::malloc(sizeof(PropertyValue));
  outer.kind = 32;
  // The new holder shares the block of text and takes it over, so text must not be freed on its
  // own.
  new (outer.value) PropertyValue(text);
  FreeTypedBlob(outer);
  // Only the characters of the string came from the allocator. The two malloc blocks are released
  // as well, but do not appear in this list.
  EXPECT_EQ(allocator.frees, std::vector<void*>{heapText});
}

TEST(DestroyDeathTest, BrokenDescriptorsEndTheProcess) {
  alignas(16) unsigned char value[64] = {};
  // Field x at offset 0 is followed by a stored descriptor whose length byte is 0.
  const Bytes zeroField = Stored(0, 8, testing::StructTypes(Cat({{1, 'x', 0}, {0, 0, 0}})));
  EXPECT_DEATH(DestroyByDescriptor(CursorOf(zeroField), value), "broken type descriptor");
  // With an element size of 0, no element count can be worked out from the array's 8 bytes.
  const Bytes zeroElement = Stored(0, 8, ArrayTypes(0, 0, LeafTypes(7)));
  EXPECT_DEATH(DestroyByDescriptor(CursorOf(zeroElement), value), "broken type descriptor");
}

}  // namespace
}  // namespace detail
}  // namespace tova
