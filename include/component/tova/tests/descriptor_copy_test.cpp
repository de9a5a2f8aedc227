/*
 * Checks that a walk over a compact type descriptor copies a value of that layout, and that a copy
 * failing part way gives back what it had taken. Tests build descriptor bytes with the builder
 * helpers, turn them into a cursor, and mostly copy from one raw Storage into another that is
 * filled with a marker byte. ExpectAllOrNothing counts the allocations of a full copy and then
 * repeats it with each of them failing. Successful copies that own something are destroyed through
 * a descriptor as well, or TearDown finds blocks or references left over.
 */
#include "tova/rtl/descriptor_copy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/fake_host/fake_allocator.h"
#include "tova/rtl/basic_string.h"
#include "tova/rtl/descriptor_destroy.h"
#include "tova/rtl/vector.h"
#include "tova/tests/descriptor_builder.h"
#include "tova/tests/descriptor_test_support.h"

namespace tova {
namespace detail {
namespace {

using fake_host::FakeAllocator;
using testing::ArrayTypes;
using testing::Bytes;
using testing::Cat;
using testing::Field;
using testing::LeafTypes;
using testing::OptionalTypes;
using testing::Stored;
using testing::StructTypes;
using testing::VectorTypes;

// The three string forms have the same size, so this one constant also serves the descriptors of
// the wide kinds 8 and 9.
constexpr uint32_t kS = sizeof(string8_t);
constexpr uint32_t kV = sizeof(types::vector_t<string8_t>);
// These 32 units exceed the inline capacity of a narrow string, so each string or copy made from
// them takes exactly one heap block.
const char kLong[] = "a text longer than fifteen bytes";

// The descriptor bytes have to outlive the use of the cursor: callers keep them in a local, or
// pass a temporary and use the cursor within the same full expression.
DescriptorCursor CursorOf(const Bytes& stored, DescriptorTable table = nullptr) {
  DescriptorCursor cursor;
  return MakeDescriptorCursor(cursor, stored.data(), table);
}

// Raw aligned memory filled with 0xCD, so that a test can tell which bytes a copy wrote. No
// destructor runs for values placed here, so each test has to end them itself.
struct alignas(16) Storage {
  Storage() { std::memset(bytes, 0xCD, sizeof(bytes)); }
  // Checks the half-open range from "from" up to but not including "to".
  bool Untouched(size_t from, size_t to) const {
    for (size_t i = from; i < to; ++i) {
      if (bytes[i] != 0xCD) return false;
    }
    return true;
  }
  unsigned char bytes[512];
};

// Every test checks that the copies it destroyed, and every failed copy, gave back all blocks
// and references beyond those the source holds.
class CopyTest : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
    EXPECT_EQ(allocator.BadFrees(), 0u);
    EXPECT_EQ(allocator.RefCount(), 0);
  }
  // A value flagged as trivially destructible needs no walk, so its type bytes are not read here.
  void Destroy(const DescriptorCursor& cursor, void* value) {
    if (!HasFlag(cursor.flags, DescriptorFlags::TriviallyDestructible)) {
      DestroyByDescriptor(cursor, value);
    }
  }
  // Copies with every single Alloc of the copy failing in turn; each must leave the counts as
  // before and let std::bad_alloc through. Returns how many Allocs a full copy makes.
  size_t ExpectAllOrNothing(const DescriptorCursor& cursor, const void* source) {
    const size_t before = allocator.AllocCount();
    {
      // This first copy succeeds and is destroyed at once, so the block and reference counts taken
      // below are those of the source alone.
      Storage copy;
      CopyValueByDescriptor(cursor, copy.bytes, source);
      Destroy(cursor, copy.bytes);
    }
    const size_t allocs = allocator.AllocCount() - before;
    const size_t blocks = allocator.LiveBlocks();
    const int refs = allocator.RefCount();
    for (size_t n = 1; n <= allocs; ++n) {
      // Each round gets fresh memory. After the throw nothing in it is alive, so it must not be
      // destroyed.
      Storage copy;
      allocator.FailAllocNumber(n);
      EXPECT_THROW(CopyValueByDescriptor(cursor, copy.bytes, source), std::bad_alloc) << n;
      // Zero switches the failure off again, so that it cannot hit an Alloc outside the copy under
      // test.
      allocator.FailAllocNumber(0);
      EXPECT_EQ(allocator.LiveBlocks(), blocks) << "failing Alloc " << n;
      EXPECT_EQ(allocator.RefCount(), refs) << "failing Alloc " << n;
    }
    return allocs;
  }

  FakeAllocator allocator;
};

// title: a narrow string; aliases: a fixed array of two narrow strings.
Bytes WorkedExampleDescriptor() {
  return Stored(
      0, 3 * kS,
      StructTypes(Cat({Field("title", 0, Stored(0, kS, LeafTypes(7))),
                       Field("aliases", kS, Stored(0, 2 * kS, ArrayTypes(0, kS, LeafTypes(7))))})));
}

TEST_F(CopyTest, WorkedExampleCopiesIndependentlyOrLeavesNothing) {
  const Bytes stored = WorkedExampleDescriptor();
  const DescriptorCursor cursor = CursorOf(stored);
  // Three bytes (code, zero, block length) come before 29 bytes of fields. The field title takes 6
  // for its name, 1 for its offset and 5 for its stored descriptor; aliases takes 8, 1 and 8.
  ASSERT_EQ(cursor.typeBytes.reference.count, 32u);
  ASSERT_EQ(cursor.Types().begin[2], 29);  // field-list block length

  // The short text stays inline and needs no Alloc; the long one needs one Alloc for each of the
  // three strings.
  for (const char* text : {"short", kLong}) {
    Storage source;
    string8_t* fields = reinterpret_cast<string8_t*>(source.bytes);
    for (int i = 0; i < 3; ++i) new (&fields[i]) string8_t(text, &allocator);
    // A plain byte snapshot, used to show that copying does not change the source. It holds no
    // references of its own and is never destroyed.
    const Storage before = source;

    Storage copy;
    CopyValueByDescriptor(cursor, copy.bytes, source.bytes);
    EXPECT_EQ(std::memcmp(before.bytes, source.bytes, sizeof(source.bytes)), 0);
    // Three source strings and three copies hold one reference each, also when the text is inline.
    EXPECT_EQ(allocator.RefCount(), 6);
    const string8_t* copied = reinterpret_cast<const string8_t*>(copy.bytes);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(copied[i].view(), fields[i].view());
      // Holds for inline text too, because data() then points into the string object itself.
      EXPECT_NE(copied[i].data(), fields[i].data());
      EXPECT_EQ(copied[i].allocator().get(), &allocator);
    }
    DestroyByDescriptor(cursor, copy.bytes);

    // The copy of element 1 of aliases (or any other) failing leaves no title behind.
    EXPECT_EQ(ExpectAllOrNothing(cursor, source.bytes), text == kLong ? 3u : 0u);
    DestroyByDescriptor(cursor, source.bytes);
  }
}

TEST_F(CopyTest, StringCopiesStayInlineUpToTheirFormThenTakeAHeapBuffer) {
  struct Case {
    uint8_t kind;
    size_t units;
    bool heap;
    size_t capacity;
  };
  // Each pair holds the longest text that stays inline and the shortest that does not. The heap
  // capacities are twice the inline ones: 30, 14 and 6.
  const Case cases[] = {{7, 15, false, 15}, {7, 16, true, 30}, {8, 7, false, 7},
                        {8, 8, true, 14},   {9, 3, false, 3},  {9, 4, true, 6}};
  for (const Case& c : cases) {
    Storage source;
    Storage copy;
    const Bytes stored = Stored(0, kS, LeafTypes(c.kind));
    size_t copiedCapacity = 0;
    size_t bytesBefore = 0;
    switch (c.kind) {
      case 7: {
        auto* s = new (source.bytes) string8_t(std::string(c.units, 'x').c_str(), &allocator);
        // Measured after the source is built, so the difference taken below is the memory of the
        // copy alone.
        bytesBefore = allocator.LiveBytes();
        CopyByDescriptor(CursorOf(stored), copy.bytes, source.bytes);
        copiedCapacity = reinterpret_cast<string8_t*>(copy.bytes)->capacity();
        EXPECT_EQ(*reinterpret_cast<string8_t*>(copy.bytes), *s);
        break;
      }
      case 8: {
        auto* s = new (source.bytes) string16_t(std::u16string(c.units, u'x').c_str(), &allocator);
        bytesBefore = allocator.LiveBytes();
        CopyByDescriptor(CursorOf(stored), copy.bytes, source.bytes);
        copiedCapacity = reinterpret_cast<string16_t*>(copy.bytes)->capacity();
        EXPECT_EQ(*reinterpret_cast<string16_t*>(copy.bytes), *s);
        break;
      }
      default: {
        auto* s = new (source.bytes) string32_t(std::u32string(c.units, U'x').c_str(), &allocator);
        bytesBefore = allocator.LiveBytes();
        CopyByDescriptor(CursorOf(stored), copy.bytes, source.bytes);
        copiedCapacity = reinterpret_cast<string32_t*>(copy.bytes)->capacity();
        EXPECT_EQ(*reinterpret_cast<string32_t*>(copy.bytes), *s);
        break;
      }
    }
    const size_t unitSize = c.kind == 7 ? 1 : c.kind == 8 ? 2 : 4;
    EXPECT_EQ(copiedCapacity, c.capacity) << int(c.kind) << " " << c.units;
    // The terminator takes room as well: kind 8 with 8 units gets (14 + 1) * 2 = 30 bytes.
    EXPECT_EQ(allocator.LiveBytes() - bytesBefore, c.heap ? (c.capacity + 1) * unitSize : 0u);
    DestroyByDescriptor(CursorOf(stored), copy.bytes);
    DestroyByDescriptor(CursorOf(stored), source.bytes);
  }
}

TEST_F(CopyTest, EmptyVectorSharesTheAllocatorWithoutAllocating) {
  using Strings = types::vector_t<string8_t>;
  Strings source(&allocator);
  const Bytes stored = Stored(0, kV, VectorTypes(0, kS, LeafTypes(7)));
  const size_t allocs = allocator.AllocCount();
  Storage copy;
  CopyByDescriptor(CursorOf(stored), copy.bytes, &source);
  // Looks at the copied vector through its raw layout, to see the three pointers and the allocator
  // directly.
  const VectorLayout& layout = *reinterpret_cast<const VectorLayout*>(copy.bytes);
  EXPECT_EQ(layout.begin, nullptr);
  EXPECT_EQ(layout.end, nullptr);
  EXPECT_EQ(layout.capacityEnd, nullptr);
  EXPECT_EQ(layout.allocator.get(), &allocator);
  EXPECT_EQ(allocator.AllocCount(), allocs);
  // Source and copy hold one reference each, so even a copy without a buffer has to be destroyed.
  EXPECT_EQ(allocator.RefCount(), 2);
  DestroyByDescriptor(CursorOf(stored), copy.bytes);
}

TEST_F(CopyTest, VectorOfStringsCopiesToAnExactBufferOrNothing) {
  using Strings = types::vector_t<string8_t>;
  Strings source(&allocator);
  for (int i = 0; i < 3; ++i) source.emplace_back(kLong, &allocator);
  // Gives the source more capacity than elements; otherwise the check for a capacity of 3 could
  // not tell an exact buffer from a copied capacity.
  source.reserve(8);
  const Bytes stored = Stored(0, kV, VectorTypes(0, kS, LeafTypes(7)));

  Storage copy;
  CopyByDescriptor(CursorOf(stored), copy.bytes, &source);
  const Strings& copied = *reinterpret_cast<const Strings*>(copy.bytes);
  EXPECT_EQ(copied, source);
  EXPECT_EQ(copied.capacity(), 3u);
  EXPECT_NE(copied.data(), source.data());
  DestroyByDescriptor(CursorOf(stored), copy.bytes);

  // One Alloc for the element buffer and one for each of the three strings.
  EXPECT_EQ(ExpectAllOrNothing(CursorOf(stored), &source), 4u);
}

// A failure in the second vector has two levels to undo. If Alloc 6 fails, the second vector's
// first string and its buffer must go, and so must the whole first vector.
TEST_F(CopyTest, RangeOfVectorsOfStringsUndoesEveryCompletedPart) {
  using Strings = types::vector_t<string8_t>;
  Storage source;
  Strings* vectors = reinterpret_cast<Strings*>(source.bytes);
  for (int i = 0; i < 2; ++i) {
    new (&vectors[i]) Strings(&allocator);
    vectors[i].emplace_back(kLong, &allocator);
    vectors[i].emplace_back(kLong, &allocator);
  }
  const Bytes stored = Stored(0, 2 * kV, ArrayTypes(0, kV, VectorTypes(0, kS, LeafTypes(7))));
  // Allocs 4 to 6 belong to the second vector: its buffer, then its two strings.
  EXPECT_EQ(ExpectAllOrNothing(CursorOf(stored), source.bytes), 6u);
  DestroyByDescriptor(CursorOf(stored), source.bytes);
}

TEST_F(CopyTest, RangeUndoesCompletedElementsLastFirstAndRethrowsTheSameException) {
  testing::LoggingHelper helper;
  // The helper throws at the value with id 3, when two elements are already complete.
  helper.failOn = 3;
  const SerObjDescriptor record{1, "custom", sizeof(testing::CustomValue), nullptr, &helper};
  // For type code 11 the table pointer leads to the record of the custom type itself, not to an
  // array of type references.
  const auto table = reinterpret_cast<DescriptorTable>(&record);
  const testing::CustomValue source[3] = {{1}, {2}, {3}};
  testing::CustomValue copy[3] = {};
  const Bytes stored = Stored(0, sizeof(source), ArrayTypes(0, sizeof(source[0]), {11}));
  try {
    CopyByDescriptor(CursorOf(stored, table), copy, source);
    ADD_FAILURE() << "no exception";
  } catch (const testing::CustomFailure& failure) {
    EXPECT_EQ(failure.id, 3);
  }
  // The failed third element appears neither as constructed nor as destroyed; the two complete
  // ones are destroyed in reverse order.
  EXPECT_EQ(helper.log,
            (std::vector<std::string>{"construct 1", "construct 2", "destroy 2", "destroy 1"}));
  helper.log.clear();
  // Begin and end of the source are the same pointer, so the helper must not be called at all.
  CopyByDescriptorRange(CursorOf(stored, table), CursorOf(stored, table), source, source, copy);
  EXPECT_TRUE(helper.log.empty());  // empty range
}

TEST_F(CopyTest, OptionalCopiesItsEngagedByteAndAPresentValue) {
  // The engaged byte follows the value, at offset kS, hence the size of kS + 1.
  const Bytes stored = Stored(0, kS + 1, OptionalTypes(0, kS, LeafTypes(7)));
  Storage source;
  new (source.bytes) string8_t(kLong, &allocator);
  for (uint8_t engaged : {0, 1}) {
    source.bytes[kS] = engaged;
    Storage copy;
    CopyByDescriptor(CursorOf(stored), copy.bytes, source.bytes);
    EXPECT_EQ(copy.bytes[kS], engaged);
    if (engaged == 0) {
      // The source does hold a live string here, yet with the engaged byte at 0 the value's place
      // in the copy stays unwritten.
      EXPECT_TRUE(copy.Untouched(0, kS));
    } else {
      EXPECT_EQ(reinterpret_cast<string8_t*>(copy.bytes)->view(), kLong);
      DestroyByDescriptor(CursorOf(stored), copy.bytes);
    }
  }
  // The source string was built directly and is ended directly, independent of the engaged byte.
  reinterpret_cast<string8_t*>(source.bytes)->~string8_t();
}

TEST_F(CopyTest, InterfacePointersGainOneReference) {
  testing::CountedObject object;
  const Bytes interfaceStored = Stored(0, 8, testing::InterfaceTypes());
  const Bytes stringStored = Stored(0, kS, LeafTypes(7));
  const TypeReference toInterface{interfaceStored.data(), nullptr};
  const TypeReference toString{stringStored.data(), nullptr};
  // The second byte of type code 9 picks an entry of this table: {9, 0} refers to the interface.
  const void* table[] = {&toInterface, &toString};
  IObject* const source[2] = {object.AsPrimary(), nullptr};
  IObject* copy[2] = {};

  const Bytes array = Stored(0, 16, ArrayTypes(0, 8, testing::InterfaceTypes()));
  CopyByDescriptor(CursorOf(array), copy, source);
  EXPECT_EQ(copy[0], object.AsPrimary());
  EXPECT_EQ(copy[1], nullptr);
  // The source pointers hold no counted reference, so the count goes from 0 to 1 through the copy
  // alone. The null pointer is copied as null.
  EXPECT_EQ(object.RefCount(), 1);
  // The destination counts as raw memory: the pointer already in copy[0] is overwritten without a
  // release. Two references are then held through one slot, which is why two destroy calls follow.
  CopyByDescriptor(CursorOf(Stored(0, 8, {9, 0}), table), copy, source);
  EXPECT_EQ(object.RefCount(), 2);
  DestroyByDescriptor(CursorOf(array), copy);
  DestroyByDescriptor(CursorOf(Stored(0, 8, {9, 0}), table), copy);
  EXPECT_EQ(object.RefCount(), 0);
}

TEST_F(CopyTest, CodesAndKindsWithoutACopyLeaveTheDestinationUnwritten) {
  const Bytes interfaceStored = Stored(0, 8, testing::InterfaceTypes());
  const Bytes stringStored = Stored(0, kS, LeafTypes(7));
  const TypeReference toString{stringStored.data(), nullptr};
  const void* table[] = {&toString};
  // Entry 0 of this table is a string, not an interface, so {9, 0} has nothing to copy here. The
  // two leaves at the end do have a size, and still CopyByDescriptor writes nothing for them.
  const Bytes descriptors[] = {Stored(0, 8, {9, 0}),        Stored(0, 8, {2}),
                               Stored(0, 8, {10}),          Stored(0, 8, {12}),
                               Stored(0, 4, LeafTypes(20)), Stored(0, 8, LeafTypes(23))};
  Storage source;
  // Differs from the 0xCD marker of the destination, so that a copied byte would show.
  std::memset(source.bytes, 0x11, sizeof(source.bytes));
  for (const Bytes& stored : descriptors) {
    Storage copy;
    CopyByDescriptor(CursorOf(stored, table), copy.bytes, source.bytes);
    EXPECT_TRUE(copy.Untouched(0, sizeof(copy.bytes))) << ::testing::PrintToString(stored);
  }
}

TEST_F(CopyTest, NestedTypedValuesGetTheirOwnBlock) {
  PropertyValue empty;
  empty.kind = 0;
  PropertyValue emptyCopy;
  // A value that the copy has to overwrite; without it, a kind that was never written could go
  // unnoticed.
  emptyCopy.kind = 99;
  CopyTypedBlob(emptyCopy, empty);
  EXPECT_EQ(emptyCopy.value, nullptr);
  EXPECT_EQ(emptyCopy.kind, 0u);

  // A holder of a holder of a string, copied through the walker (kind 32).
  PropertyValue text;
  text.descriptor = String8Descriptor();
  text.value = std::malloc(kS);
  text.kind = 7;
  new (text.value) string8_t(kLong, &allocator);
  // Leaf code 1 with kind 32 describes a PropertyValue, which sends the walk into the holder's own
  // descriptor and block.
  const uint8_t nestedTypes[] = {1, 32};
  const DescriptorCursor nested =
      MakeInlineCursor(nullptr, sizeof(PropertyValue), 0, nestedTypes, 2);
  PropertyValue copy;
  CopyByDescriptor(nested, &copy, &text);
  EXPECT_EQ(copy.kind, 7u);
  // The copy has its own block as well as its own string, so it can be freed while text stays
  // usable for the next copy.
  EXPECT_NE(copy.value, text.value);
  EXPECT_EQ(static_cast<string8_t*>(copy.value)->view(), kLong);
  EXPECT_EQ(std::memcmp(&copy.descriptor, &text.descriptor, sizeof(DescriptorCursor)), 0);
  FreeTypedBlob(copy);

  // Contents failing: the block is freed too (a leak fails the sanitizer run).
  allocator.FailAllocNumber(1);
  EXPECT_THROW(CopyByDescriptor(nested, &copy, &text), std::bad_alloc);
  allocator.FailAllocNumber(0);
  // Only the source is freed here: the earlier copy is already gone and the failed one left
  // nothing to free.
  FreeTypedBlob(text);
}

TEST_F(CopyTest, TriviallyCopyableStructuresAreByteCopied) {
  // Type bytes that would fault if read: a type reference into a null table.
  const Bytes unreadable = {0, 0};
  Storage source;
  for (size_t i = 0; i < 16; ++i) source.bytes[i] = static_cast<unsigned char>(i);

  // The flag on the outer descriptor decides first: 16 bytes are copied as they are and the field
  // list is not read.
  Storage whole;
  CopyValueByDescriptor(
      CursorOf(Stored(0x1E, 16, StructTypes(Field("x", 0, Stored(0, 16, unreadable))))),
      whole.bytes, source.bytes);
  EXPECT_EQ(std::memcmp(whole.bytes, source.bytes, 16), 0);
  EXPECT_TRUE(whole.Untouched(16, 32));

  // Bit 8 on each field only: the walk copies the fields and leaves the gap between them.
  const Bytes fields =
      Cat({Field("a", 0, Stored(0x1E, 4, unreadable)), Field("b", 8, Stored(0x1E, 4, unreadable)),
           Field("none", 12, Stored(0x1E, 0, unreadable))});
  // Field a covers bytes 0 to 3 and b bytes 8 to 11. The field of size 0 at offset 12 writes
  // nothing, so the marker must survive in bytes 4 to 7 and from 12 on.
  Storage each;
  CopyValueByDescriptor(CursorOf(Stored(0, 16, StructTypes(fields))), each.bytes, source.bytes);
  EXPECT_EQ(std::memcmp(each.bytes, source.bytes, 4), 0);
  EXPECT_TRUE(each.Untouched(4, 8));
  EXPECT_EQ(std::memcmp(each.bytes + 8, source.bytes + 8, 4), 0);
  EXPECT_TRUE(each.Untouched(12, 32));
}

TEST_F(CopyTest, TwoListsAndTypeReferencesUndoOnFailure) {
  const Bytes stringStored = Stored(0, kS, LeafTypes(7));
  const TypeReference toString{stringStored.data(), nullptr};
  const void* table[] = {&toString};
  // First list: a string and a referenced string; second list: an array of two strings.
  const Bytes first = Cat({Field("a", 0, stringStored), Field("b", kS, Stored(0, kS, {0, 0}))});
  const Bytes second = Field("c", 2 * kS, Stored(0, 2 * kS, ArrayTypes(0, kS, LeafTypes(7))));
  const Bytes stored = Stored(0, 4 * kS, testing::StructTwoListsTypes(first, second));
  Storage source;
  for (int i = 0; i < 4; ++i) new (source.bytes + i * kS) string8_t(kLong, &allocator);
  // One Alloc for each string, in list order. When the fourth fails, the first element of c and
  // both fields of the first list have to be undone, so the cleanup must reach back across the
  // lists.
  EXPECT_EQ(ExpectAllOrNothing(CursorOf(stored, table), source.bytes), 4u);
  DestroyByDescriptor(CursorOf(stored, table), source.bytes);
}

TEST(CopyDeathTest, BrokenDescriptorsEndTheProcess) {
  alignas(16) unsigned char source[64] = {};
  alignas(16) unsigned char copy[64] = {};
  // Field x at offset 0 is followed by a stored descriptor whose length byte is 0.
  const Bytes zeroField = Stored(0, 8, StructTypes(Cat({{1, 'x', 0}, {0, 0, 0}})));
  EXPECT_DEATH(CopyByDescriptor(CursorOf(zeroField), copy, source), "broken type descriptor");
  const Bytes zeroElement = Stored(0, 8, VectorTypes(0, 0, LeafTypes(7)));
  // Eight bytes lie between begin and end, so the vector is not empty and the walk needs the
  // element size, which is 0.
  const VectorLayout vector{source, source + 8, source + 8, nullptr};
  // The statement runs in a child process, and the message is matched against what that process
  // wrote to its error output.
  EXPECT_DEATH(CopyByDescriptor(CursorOf(zeroElement), copy, &vector), "broken type descriptor");
}

}  // namespace
}  // namespace detail
}  // namespace tova
