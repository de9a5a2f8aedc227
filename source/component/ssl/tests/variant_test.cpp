/*
 * Exercises variant_t on top of an allocator that reports its live blocks, bad frees and reference
 * count. The tests set payloads through the typed setters, read them back through the get_if
 * accessors, and compare block counts or data pointers to tell a copy from a move. The fixture
 * then checks that no block and no allocator reference outlives the variants of the test body.
 */
#include "tova/rtl/variant.h"

#include <gtest/gtest.h>

#include <utility>

#include "testing/fake_host/fake_allocator.h"

namespace tova {
namespace types {
namespace {

using fake_host::FakeAllocator;

class VariantTest : public ::testing::Test {
 protected:
  // Runs after the locals of the test body are destroyed. A variant held as a fixture member would
  // still be alive here and keep its reference.
  void TearDown() override {
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
    EXPECT_EQ(allocator.BadFrees(), 0u);
    EXPECT_EQ(allocator.RefCount(), 0);
  }
  // Must stay longer than the inline buffer: the block counts rely on one heap block per text.
  string8_t HeapText() { return string8_t("a text too long for the inline buffer", &allocator); }

  FakeAllocator allocator;
};

TEST_F(VariantTest, EachSetterGivesItsKindAndOnlyItsPayload) {
  variant_t value(&allocator);
  EXPECT_EQ(value.kind(), kVariantEmpty);
  value.set_bool(true);
  EXPECT_EQ(value.kind(), kVariantBool);
  EXPECT_TRUE(*value.get_if_bool());
  EXPECT_EQ(value.get_if_int64(), nullptr);
  value.set_int64(-5);
  EXPECT_EQ(*value.get_if_int64(), -5);
  EXPECT_EQ(value.get_if_bool(), nullptr);
  value.set_datetime(datetime_t{datetime::kUnixEpoch});
  EXPECT_EQ(value.kind(), kVariantDateTime);
  EXPECT_EQ(value.get_if_datetime()->value, datetime::kUnixEpoch);
  value.set_string8(HeapText());
  EXPECT_EQ(value.kind(), kVariantString8);
  EXPECT_EQ(value.get_if_string8()->view(), "a text too long for the inline buffer");
  EXPECT_EQ(value.get_if_string16(), nullptr);
  value.set_string16(string16_t(u"wide text beyond seven units", &allocator));
  EXPECT_EQ(value.kind(), kVariantString16);
  EXPECT_EQ(allocator.LiveBlocks(), 1u);  // the narrow text was freed
  value.set_bytes(vector_t<unsigned char>({1, 2, 3}, &allocator));
  EXPECT_EQ(value.kind(), kVariantBytes);
  EXPECT_EQ(value.get_if_bytes()->size(), 3u);
  // Still one block: the wide text was freed when the bytes took its place.
  EXPECT_EQ(allocator.LiveBlocks(), 1u);
  value.clear();
  EXPECT_EQ(value.kind(), kVariantEmpty);
  EXPECT_EQ(allocator.LiveBlocks(), 0u);
}

TEST_F(VariantTest, CopiesShareTheAllocatorAndOwnTheirPayload) {
  variant_t original(&allocator);
  original.set_string8(HeapText());
  {
    variant_t copy(original);
    EXPECT_EQ(copy.allocator().get(), &allocator);
    EXPECT_NE(copy.get_if_string8()->data(), original.get_if_string8()->data());
    EXPECT_EQ(*copy.get_if_string8(), *original.get_if_string8());
    variant_t assigned;
    assigned.set_bytes(vector_t<unsigned char>({9}, &allocator));
    assigned = original;
    EXPECT_EQ(assigned.get_if_string8()->view(), original.get_if_string8()->view());
    // One text each for original, copy and assigned; the bytes that assigned held before are gone.
    EXPECT_EQ(allocator.LiveBlocks(), 3u);
    assigned = assigned;  // NOLINT: self-assignment keeps the payload
    EXPECT_EQ(assigned.get_if_string8()->view(), original.get_if_string8()->view());
  }
  EXPECT_EQ(allocator.LiveBlocks(), 1u);
  variant_t scalar;
  scalar.set_int64(7);
  variant_t scalarCopy(scalar);
  EXPECT_EQ(*scalarCopy.get_if_int64(), 7);
}

TEST_F(VariantTest, MovesTakeThePayloadAndLeaveTheSourceEmpty) {
  variant_t source(&allocator);
  source.set_string8(HeapText());
  // Taken before the move. Finding the same address afterwards shows that the heap block changed
  // hands instead of being copied.
  const char* text = source.get_if_string8()->data();
  variant_t moved(std::move(source));
  EXPECT_EQ(source.kind(), kVariantEmpty);  // NOLINT: checking the moved-from state
  EXPECT_EQ(moved.get_if_string8()->data(), text);
  variant_t target;
  target.set_bytes(vector_t<unsigned char>({1}, &allocator));
  target = std::move(moved);
  EXPECT_EQ(target.get_if_string8()->data(), text);
  EXPECT_EQ(target.allocator().get(), &allocator);
  // Move assignment also freed the bytes that target held.
  EXPECT_EQ(allocator.LiveBlocks(), 1u);
}

}  // namespace
}  // namespace types
}  // namespace tova
