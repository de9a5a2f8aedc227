/*
 * Checks the property list used by the error handling code, whose records hold a short key, a type
 * hash and a value that is either a number or an owned string. The setters search by key, then
 * replace the value where it stands or append a record, and FindProperty reads it back from a
 * list, a range or an exception. Fake allocators count blocks and references to show when strings
 * are copied, moved and freed.
 */
#include "tova/rtl/error_handling/properties.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "testing/fake_host/fake_allocator.h"
#include "tova/rtl/error_handling/exception.h"

namespace {

using tova::string8_t;
using tova::detail::FindProperty;
using tova::detail::PropertyKind;
using tova::detail::PropertyList;
using tova::detail::PropertyRecord;

// The value field points to the number, so the record must hold one of at least four bytes and
// must not have been moved from. The kind is not checked here.
uint32_t Number(const PropertyRecord& record) {
  uint32_t value;
  std::memcpy(&value, record.value.value, sizeof(value));
  return value;
}

TEST(PropertyKeyTest, KeyIsHeldInPlaceWithItsFreeRoomInTheLastByte) {
  struct Row {
    std::string key;
  } const rows[] = {{""}, {"tova.iid"}, {std::string(31, 'k')}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key.size());
    PropertyList list;
    tova::detail::SetProperty(list, tova::basic_string_view(row.key), 5u, 0x11);
    ASSERT_EQ(list.size(), 1u);
    const PropertyRecord& record = list[0];
    // The last byte stores 31 minus the length: "tova.iid" has 8 characters and gives 23. A full
    // key of 31 gives 0, so the same byte then ends the text.
    EXPECT_EQ(static_cast<unsigned char>(record.key[31]), 31 - row.key.size());
    for (size_t i = row.key.size(); i < 31; ++i) EXPECT_EQ(record.key[i], '\0') << i;
    EXPECT_EQ(record.Key(), row.key);
    // The address must be that of the value inside the list, not of a copy.
    EXPECT_EQ(FindProperty(list, row.key), &record.value);
  }
}

TEST(PropertyKeyTest, KeyOfThirtyTwoCharactersIsRefusedAndTheListStaysAsItWas) {
  PropertyList list;
  tova::detail::SetProperty(list, "a", 1u, 0x11);
  // The array's address is kept to show that a refused key does not even make the list reallocate.
  const PropertyRecord* array = list.data();
  const std::string tooLong(32, 'k');
  EXPECT_THROW(tova::detail::SetProperty(list, tova::basic_string_view(tooLong), 2u, 0x11),
               std::bad_alloc);
  EXPECT_THROW(tova::detail::SetStringProperty(list, tova::basic_string_view(tooLong),
                                               string8_t("text"), 0x11),
               std::bad_alloc);
  EXPECT_EQ(list.size(), 1u);
  EXPECT_EQ(list.data(), array);
  EXPECT_EQ(list[0].Key(), "a");
}

TEST(PropertyFindTest, MatchesWholeKeysByteForByte) {
  PropertyList list;
  tova::detail::SetProperty(list, "tova.result", 1u, 0x11);
  // An empty key is an ordinary key: it is stored and found like the others.
  tova::detail::SetProperty(list, "", 2u, 0x11);
  // The misses differ from a stored key by letter case, by one missing character, by one extra
  // character, or by their first part.
  struct Row {
    const char* key;
    bool found;
  } const rows[] = {{"tova.result", true},   {"", true},
                    {"Tova.result", false},  {"tova.resul", false},
                    {"tova.result2", false}, {"os.result", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    // The range form reports a miss by returning the end pointer, while the list form below
    // returns null.
    const PropertyRecord* hit = FindProperty(list.begin(), list.end(), row.key);
    EXPECT_EQ(hit != list.end(), row.found);
    if (row.found) {
      EXPECT_EQ(hit->Key(), row.key);
    }
  }
  EXPECT_EQ(FindProperty(PropertyList(), "tova.result"), nullptr);
}

TEST(PropertySetTest, SettingAKeyAgainReplacesTheValueInItsFirstPlace) {
  PropertyList list;
  tova::detail::SetProperty(list, "tova.iid", 1u, 0x7b884055);
  tova::detail::SetProperty(list, "tova.serviceKey", 2u, 0x674a5ef8);
  // This setter takes neither key nor hash; the checks below show that it files the code under
  // "tova.result" as an Int32.
  tova::detail::SetResultProperty(list, tova::result_code_t{-5});
  tova::detail::SetProperty(list, "tova.iid", 10u, 0x7b884055);
  tova::detail::SetResultProperty(list, tova::result_code_t{-6});
  // Five calls but three distinct keys, so two of the calls replaced a value.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].Key(), "tova.iid");
  EXPECT_EQ(Number(list[0]), 10u);
  EXPECT_EQ(list[0].typeHash, 0x7b884055u);
  EXPECT_EQ(list[2].Key(), "tova.result");
  EXPECT_EQ(list[2].Kind(), PropertyKind::Int32);
  EXPECT_EQ(static_cast<int32_t>(Number(list[2])), -6);
  EXPECT_EQ(list[2].typeHash, 0x2b193a6fu);
}

TEST(PropertySetTest, FifthPropertyGrowsTheListFromFourToEightKeepingTheFirstFour) {
  PropertyList list;
  const char* keys[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i"};
  // Entry i is the capacity after i + 1 insertions. The list doubles only when full, at the fifth
  // insertion (4 to 8) and at the ninth (8 to 16).
  const size_t capacities[] = {4, 4, 4, 4, 8, 8, 8, 8, 16};
  for (uint32_t i = 0; i < 9; ++i) {
    tova::detail::SetProperty(list, keys[i], i * 3, 0x100 + i);
    EXPECT_EQ(list.capacity(), capacities[i]) << i;
  }
  // Read back only after the last growth. Each record has its own number and hash, so a lost or
  // swapped one would show.
  for (uint32_t i = 0; i < 9; ++i) {
    EXPECT_EQ(list[i].Key(), keys[i]);
    EXPECT_EQ(Number(list[i]), i * 3);
    EXPECT_EQ(list[i].Kind(), PropertyKind::UInt32);
    EXPECT_EQ(list[i].typeHash, 0x100 + i);
  }
}

TEST(PropertySetTest, ReplacingAStringFreesTheOldTextThroughItsOwnAllocator) {
  fake_host::FakeAllocator first;
  fake_host::FakeAllocator second;
  {
    // The inner scope destroys the list before the final counts are read.
    PropertyList list;
    tova::detail::SetStringProperty(
        list, "tova.version",
        string8_t("a text longer than fifteen", tova::abi_v1_allocator(first.AsPrimary())),
        0xe6979d2f);
    // The temporary passed in is gone by the end of the statement, which leaves one block for the
    // stored text.
    EXPECT_EQ(first.LiveBlocks(), 1u);
    EXPECT_EQ(first.RefCount(), 1);  // the stored copy only

    tova::detail::SetStringProperty(
        list, "tova.version",
        string8_t("another text longer than fifteen", tova::abi_v1_allocator(second.AsPrimary())),
        0xe6979d2f);
    EXPECT_EQ(first.LiveBlocks(), 0u);
    EXPECT_EQ(first.RefCount(), 0);
    EXPECT_EQ(second.LiveBlocks(), 1u);
    ASSERT_EQ(list.size(), 1u);
    // The cast is valid only for a String8 value, which the kind check below confirms.
    const auto* stored = static_cast<const string8_t*>(list[0].value.value);
    EXPECT_EQ(stored->view(), "another text longer than fifteen");
    // The new text keeps the allocator it came with and does not take over the one used by the
    // value it replaced.
    EXPECT_EQ(stored->allocator().get(), second.AsPrimary());
    EXPECT_EQ(list[0].Kind(), PropertyKind::String8);
  }
  EXPECT_EQ(second.LiveBlocks(), 0u);
  EXPECT_EQ(second.RefCount(), 0);
  EXPECT_EQ(first.BadFrees() + second.BadFrees(), 0u);
}

TEST(PropertyRecordTest, CopyOwnsItsValueAndMoveLeavesTheEmptyValue) {
  fake_host::FakeAllocator allocator;
  {
    PropertyList list;
    tova::detail::SetStringProperty(
        list, "tova.version",
        string8_t("a version text on the heap", tova::abi_v1_allocator(allocator.AsPrimary())),
        0xe6979d2f);
    tova::detail::SetProperty(list, "tova.iid", 9u, 0x7b884055);

    PropertyRecord copy(list[0]);
    EXPECT_EQ(copy.Key(), "tova.version");
    EXPECT_EQ(copy.typeHash, 0xe6979d2fu);
    EXPECT_NE(copy.value.value, list[0].value.value);
    const auto* text = static_cast<const string8_t*>(copy.value.value);
    EXPECT_EQ(text->view(), "a version text on the heap");
    // Both the string object and its characters must differ, since a shared buffer would be freed
    // twice.
    EXPECT_NE(text->data(), static_cast<const string8_t*>(list[0].value.value)->data());
    // One block and one allocator reference each for the string in the list and for its copy.
    EXPECT_EQ(allocator.LiveBlocks(), 2u);
    EXPECT_EQ(allocator.RefCount(), 2);

    PropertyRecord number(list[1]);
    EXPECT_EQ(Number(number), 9u);

    PropertyRecord moved(std::move(copy));
    // The source is still destroyed at the end of the scope, so it must give up its pointer and
    // kind, or the text now owned by `moved` would be released twice.
    EXPECT_EQ(copy.value.value, nullptr);
    EXPECT_EQ(copy.value.kind, 0u);
    EXPECT_EQ(copy.value.descriptor.size, 0u);
    EXPECT_EQ(moved.Key(), "tova.version");
  }
  EXPECT_EQ(allocator.LiveBlocks(), 0u);
  EXPECT_EQ(allocator.RefCount(), 0);
}

TEST(PropertyFindTest, ExceptionWithoutContextOrPropertiesYieldsNothing) {
  // Built from a location and a message only, so there is no property for a key to match, not even
  // the empty one.
  tova::exception withContext(tova::source_location{"f", 1}, "message");
  for (const char* key : {"tova.result", "os.result", "os.module_result", ""}) {
    EXPECT_EQ(FindProperty(withContext, key), nullptr) << key;
  }
  tova::exception moved(std::move(withContext));
  // Searching an exception after its content was moved out must also return null instead of
  // following a stale pointer.
  EXPECT_EQ(FindProperty(withContext, "tova.result"), nullptr);
}

}  // namespace
