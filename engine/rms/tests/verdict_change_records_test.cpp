/*
 * Checks the change-verdict request and response records as generic code sees them: through a
 * descriptor that lists the fields and a helper that constructs, copies, moves and destroys a
 * record. The helper works on untyped memory, so the tests call it on raw bytes and on records
 * whose names use tracking allocators. The main rule under test is ownership: a name's buffer goes
 * back to the allocator that made it, and a record made by Create is destroyed first and then
 * freed by its caller.
 */
#include "engine/rms/verdict_change_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>

#include "testing/fake_host/fake_allocator.h"
#include "tova/rtl/descriptor_copy.h"
#include "tova/rtl/descriptor_destroy.h"
#include "tova/rtl/type_descriptor.h"
#include "tova/tests/descriptor_builder.h"

namespace qarn {
namespace change_verdict {
namespace {

using fake_host::FakeAllocator;
using ostrel::mardel::rms::FormatVerdictChangeRequest;

// At 42 characters this does not fit the inline capacity of 15 and needs a heap buffer; kShort,
// with 5, stays inside the string object. Most helper tests run both because the two take
// different paths.
const char kLong[] = "a rule name longer than fifteen characters";
const char kShort[] = "short";

struct Expected {
  uint32_t type;
  const char* name;
  uint32_t offset;
  uint32_t size;
};

// Compares a descriptor with its expected header, then walks the field records in step with the
// expected list. After the last expected field the end record must follow, so a surplus field
// fails as well as a missing one.
void ExpectDescriptor(const tova::SerObjDescriptor* descriptor, uint64_t typeId, const char* name,
                      uint64_t size, std::initializer_list<Expected> fields) {
  // Leaves this function when the pointer is null, before anything below reads through it.
  ASSERT_NE(descriptor, nullptr);
  EXPECT_EQ(descriptor->typeId, typeId);
  EXPECT_STREQ(descriptor->name, name);
  EXPECT_EQ(descriptor->size, size);
  // The helper object follows the header directly, then two zero words.
  const auto* after = reinterpret_cast<const uint8_t*>(descriptor + 1);
  EXPECT_EQ(static_cast<const void*>(descriptor->helper), static_cast<const void*>(after));
  uint64_t zero[2];
  // Copied out as bytes, so the check needs no typed pointer into the memory behind the helper.
  std::memcpy(zero, after + sizeof(void*), sizeof(zero));
  EXPECT_EQ(zero[0], 0u);
  EXPECT_EQ(zero[1], 0u);

  const tova::SerObjFieldRecord* entry = descriptor->fields;
  for (const Expected& field : fields) {
    SCOPED_TRACE(field.name);
    EXPECT_EQ(entry->type, field.type);
    EXPECT_STREQ(entry->name, field.name);
    EXPECT_EQ(entry->flags, 0u);
    EXPECT_EQ(entry->offset, field.offset);
    EXPECT_EQ(entry->size, field.size);
    EXPECT_EQ(entry->elementHelper, nullptr);
    ++entry;
  }
  // The end record is compared byte for byte, so every part of it has to match, not just the
  // offset of 0xFFFFFFFF.
  const tova::SerObjFieldRecord end{0, 0, nullptr, 0xFFFFFFFF, 0, 0, {}, nullptr, 0};
  EXPECT_EQ(std::memcmp(entry, &end, sizeof(end)), 0);
}

TEST(VerdictChangeDescriptorsTest, NameTypeSizeAndEveryFieldAsTheSerializerReadsThem) {
  // The offsets follow the memory layout: the name takes bytes 0 to 47 and rec_type 48 to 51. Four
  // bytes of padding then align rec_id to 56, and rec_revision ends at 64 + 8 = 72, the record's
  // size. Changing a member means changing the descriptor with it.
  ExpectDescriptor(kVerdictChangeRequestDescriptor, 0x238e6f1c, "VerdictChangeRequest", 72,
                   {{33, "detect_name", 0, 48},
                    {18, "rec_type", 48, 4},
                    {19, "rec_id", 56, 8},
                    {19, "rec_revision", 64, 8}});
  ExpectDescriptor(kVerdictChangeResponseDescriptor, 0x4ad2c081, "VerdictChangeResponse", 4,
                   {{18, "actions", 0, 4}});
}

TEST(VerdictChangeTextTest, NameQuotedAndIdInLowerCaseHexWithoutLeadingZeros) {
  const std::string forty(40, 'n');
  const struct {
    std::string name;
    uint64_t id;
    std::string text;
  } cases[] = {
      {"r1", 0, "VerdictChangeRequest(m_detect_name=\"r1\", m_rec_id=0x0)"},
      {"", 0x1f, "VerdictChangeRequest(m_detect_name=\"\", m_rec_id=0x1f)"},
      {"", 0xba7816bf8f01cfea,
       "VerdictChangeRequest(m_detect_name=\"\", m_rec_id=0xba7816bf8f01cfea)"},
      {forty, 0, "VerdictChangeRequest(m_detect_name=\"" + forty + "\", m_rec_id=0x0)"},
      {"a\"b", 0, "VerdictChangeRequest(m_detect_name=\"a\"b\", m_rec_id=0x0)"},
  };
  for (const auto& c : cases) {
    const VerdictChangeRequest check{tova::string8_t(c.name), 3, c.id, 0};
    EXPECT_EQ(FormatVerdictChangeRequest(check), c.text);
  }
}

// Two tracking allocators; every test ends with all blocks freed by their maker and every
// reference given back.
class RequestHelperTest : public ::testing::Test {
 protected:
  // Records local to a test are destroyed before this runs, so blocks still live here were leaked,
  // and bad frees point to a buffer returned to the wrong allocator.
  void TearDown() override {
    for (const FakeAllocator* allocator : {&a, &b}) {
      EXPECT_EQ(allocator->LiveBlocks(), 0u);
      EXPECT_EQ(allocator->BadFrees(), 0u);
      EXPECT_EQ(allocator->RefCount(), 0);
    }
  }

  const tova::SerObjDescriptorHelper& helper = *kVerdictChangeRequestDescriptor->helper;
  FakeAllocator a;
  FakeAllocator b;
};

// Aligned storage for one record, filled with 0xAB so that untouched bytes can be recognised. It
// runs neither the record's constructor nor its destructor, so a test has to pair Construct or a
// copy with a destroy call, or a heap name would leak.
struct alignas(8) RawRequest {
  RawRequest() { std::memset(bytes, 0xAB, sizeof(bytes)); }
  VerdictChangeRequest& get() { return *reinterpret_cast<VerdictChangeRequest*>(bytes); }
  unsigned char bytes[sizeof(VerdictChangeRequest)];
};

TEST_F(RequestHelperTest, ConstructWithoutSourceMakesAnEmptyInlineNameAndWritesNoNumber) {
  RawRequest raw;
  helper.Construct(raw.bytes, nullptr);
  const VerdictChangeRequest& check = raw.get();
  EXPECT_TRUE(check.detect_name.empty());
  EXPECT_TRUE(check.detect_name.is_inline());
  EXPECT_EQ(check.detect_name.capacity(), 15u);
  EXPECT_FALSE(check.detect_name.allocator());
  // Covers everything from offset 48 to 71, padding included: without a source the numbers stay
  // unset, and the caller must fill them before reading.
  for (size_t i = offsetof(VerdictChangeRequest, rec_type); i < sizeof(raw.bytes); ++i) {
    EXPECT_EQ(raw.bytes[i], 0xAB) << i;
  }
  helper.Destroy(raw.bytes);
}

TEST_F(RequestHelperTest, ConstructAndCreateCopyTheSourceWithItsAllocator) {
  const VerdictChangeRequest source{tova::string8_t(kLong, &a), 3, 0x1f, 7};
  RawRequest raw;
  helper.Construct(raw.bytes, &source);
  EXPECT_EQ(raw.get().detect_name, source.detect_name);
  // The copy takes over the source's allocator along with its text, so its buffer comes from a as
  // well.
  EXPECT_EQ(raw.get().detect_name.allocator().get(), &a);
  EXPECT_EQ(raw.get().rec_id, 0x1fu);
  EXPECT_EQ(raw.get().rec_revision, 7u);
  helper.Destroy(raw.bytes);

  // Two allocators take part: the block for the record comes from b, while the name inside it
  // still allocates from a. That is why b counts exactly the size of one record.
  void* created = helper.Create(&source, &b);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(b.LiveBytes(), sizeof(VerdictChangeRequest));
  EXPECT_EQ(static_cast<VerdictChangeRequest*>(created)->detect_name, source.detect_name);
  // Destroy releases the name but not the block around it, which has to be freed separately and in
  // this order.
  helper.Destroy(created);
  b.Free(created);

  b.FailAllocNumber(1);
  // Create returns null both when the allocation fails and when there is no allocator, and does
  // not throw.
  EXPECT_EQ(helper.Create(nullptr, &b), nullptr);
  EXPECT_EQ(helper.Create(nullptr, nullptr), nullptr);
  // The block is given back when copying the name runs out of memory.
  a.FailAllocNumber(1);
  // The block from b is obtained first and then the name's buffer from a fails; TearDown confirms
  // that b has no block left.
  EXPECT_EQ(helper.Create(&source, &b), nullptr);
}

TEST_F(RequestHelperTest, CopyAssignKeepsEachBlockWithTheAllocatorThatMadeIt) {
  const struct {
    const char* from;
    const char* to;
    bool sameAllocator;
  } cases[] = {
      {kLong, kLong, false}, {kLong, kShort, false}, {kShort, kLong, false},
      {kLong, kShort, true}, {kShort, kLong, true},
  };
  // Each pass replaces the text in "to" with the one in "from", covering heap and inline names
  // with equal and different allocators. Both records die at the end of the pass, and a buffer
  // freed through the wrong allocator would then count as a bad free.
  for (const auto& c : cases) {
    FakeAllocator& target = c.sameAllocator ? a : b;
    const VerdictChangeRequest source{tova::string8_t(c.from, &a), 3, 0xba7816bf8f01cfea, 0};
    VerdictChangeRequest destination{tova::string8_t(c.to, &target), 3, 0, 0};
    helper.CopyAssign(&source, &destination);
    EXPECT_EQ(destination.detect_name, source.detect_name);
    EXPECT_EQ(destination.rec_id, source.rec_id);
    // The source must come through the copy unchanged.
    EXPECT_EQ(source.detect_name.view(), c.from);
  }
}

TEST_F(RequestHelperTest, MoveAssignHandsHeapBuffersOverAndCopiesShortTexts) {
  for (const char* text : {kLong, kShort}) {
    VerdictChangeRequest source{tova::string8_t(text, &a), 3, 0x1f, 0};
    // The destination starts with a heap buffer from b, so the move has to free that one before or
    // while taking on the source's name and allocator a.
    VerdictChangeRequest destination{tova::string8_t(kLong, &b), 3, 0, 0};
    const char* buffer = source.detect_name.data();
    EXPECT_EQ(helper.MoveAssign(&source, &destination), 1);
    EXPECT_EQ(destination.detect_name.view(), text);
    EXPECT_EQ(destination.detect_name.allocator().get(), &a);
    // A long name changes hands by pointer, so the address stays the same. A short one lives
    // inside the record and must be copied, so the address differs.
    EXPECT_EQ(destination.detect_name.data() == buffer, text == kLong);
    EXPECT_EQ(destination.rec_id, 0x1fu);
    // The moved-from name is empty and inline, so destroying the source cannot free the buffer
    // that it handed over.
    EXPECT_TRUE(source.detect_name.empty());
    EXPECT_TRUE(source.detect_name.is_inline());
    EXPECT_EQ(b.LiveBlocks(), 0u);
  }
}

TEST_F(RequestHelperTest, AssigningARecordToItselfChangesNothing) {
  for (const char* text : {kLong, kShort}) {
    VerdictChangeRequest check{tova::string8_t(text, &a), 3, 0x1f, 0};
    const char* buffer = check.detect_name.data();
    // Freeing the old text before copying would destroy the source too, as both are the same
    // record. The unchanged address shows that the buffer was neither freed nor replaced.
    helper.CopyAssign(&check, &check);
    EXPECT_EQ(helper.MoveAssign(&check, &check), 1);
    EXPECT_EQ(check.detect_name.view(), text);
    EXPECT_EQ(check.detect_name.data(), buffer);
    EXPECT_EQ(check.rec_id, 0x1fu);
  }
}

// The descriptor walkers reach the helper through the descriptor record (type code 11).
TEST_F(RequestHelperTest, DescriptorWalkersCopyAndDestroyThroughTheHelper) {
  const tova::testing::Bytes stored = tova::testing::Stored(0, sizeof(VerdictChangeRequest), {11});
  tova::detail::DescriptorCursor cursor;
  tova::detail::MakeDescriptorCursor(
      cursor, stored.data(),
      reinterpret_cast<tova::detail::DescriptorTable>(kVerdictChangeRequestDescriptor));
  const VerdictChangeRequest source{tova::string8_t(kLong, &a), 3, 0x1f, 0};
  RawRequest copy;
  tova::detail::CopyByDescriptor(cursor, copy.bytes, &source);
  EXPECT_EQ(copy.get().detect_name, source.detect_name);
  // The walker makes a deep copy: equal text in a separate buffer, so each record can be destroyed
  // on its own.
  EXPECT_NE(copy.get().detect_name.data(), source.detect_name.data());
  // The copy sits in raw storage, so this call is what releases its name.
  tova::detail::DestroyByDescriptor(cursor, copy.bytes);
}

TEST(ResponseHelperTest, EveryOperationCopiesActionsOnly) {
  const tova::SerObjDescriptorHelper& helper = *kVerdictChangeResponseDescriptor->helper;
  const VerdictChangeResponse source{4};
  // The fill value shows whether an operation wrote to the field: constructing without a source
  // leaves it alone, just as with the request's numbers.
  VerdictChangeResponse target{0xAAAAAAAA};
  helper.Construct(&target, nullptr);
  EXPECT_EQ(target.actions, 0xAAAAAAAAu);
  helper.Construct(&target, &source);
  EXPECT_EQ(target.actions, 4u);
  target.actions = 0;
  helper.CopyAssign(&source, &target);
  EXPECT_EQ(target.actions, 4u);
  VerdictChangeResponse moved{2};
  EXPECT_EQ(helper.MoveAssign(&moved, &target), 1);
  EXPECT_EQ(target.actions, 2u);
  helper.Destroy(&target);

  FakeAllocator allocator;
  void* created = helper.Create(&source, &allocator);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(allocator.LiveBytes(), 4u);
  EXPECT_EQ(static_cast<VerdictChangeResponse*>(created)->actions, 4u);
  // The record holds one plain number and owns nothing, so its block is freed here without a
  // Destroy call.
  allocator.Free(created);
  allocator.FailAllocNumber(1);
  EXPECT_EQ(helper.Create(&source, &allocator), nullptr);
  EXPECT_EQ(allocator.LiveBlocks(), 0u);
}

}  // namespace
}  // namespace change_verdict
}  // namespace qarn
