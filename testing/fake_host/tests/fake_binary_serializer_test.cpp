/*
 * Checks the fake serializer against a small record described by hand-written field entries.
 * Described turns a list of entries into a descriptor, and a SerObjRef ties that descriptor to a
 * live Sample for the size, Serialize and Deserialize calls. The tests cover a round trip,
 * descriptors that don't fit the layout, and input bytes that don't fit the descriptor.
 */
#include "testing/fake_host/fake_binary_serializer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tova/rtl/basic_string.h"
#include "tova/rtl/ser_obj_descriptor_helper.h"

namespace fake_host {
namespace {

constexpr tova::result_code_t kInvalidArgument = static_cast<tova::result_code_t>(0x80000046);
constexpr tova::result_code_t kNotSupported = static_cast<tova::result_code_t>(0x80000042);

// The entries in kGood repeat this layout by number: text at 0 (48 bytes), small at 48, four bytes
// of padding, big at 56, 64 bytes in all. Change both together.
struct Sample {
  tova::string8_t text;
  uint32_t small;
  uint64_t big;
};

// Closes a field list; Described appends it, so the tests list only real fields.
constexpr tova::SerObjFieldRecord kEnd{0, 0, nullptr, 0xFFFFFFFF, 0, 0, {}, nullptr, 0};

tova::SerObjFieldRecord Entry(uint32_t type, const char* name, uint32_t offset, uint32_t size,
                              uint32_t flags = 0) {
  return {type, 0, name, flags, offset, size, {}, nullptr, 0};
}

// The descriptor points into the fields vector, so the end entry must be added before data() is
// taken, and a copy would still point at the source's entries.
struct Described {
  explicit Described(std::vector<tova::SerObjFieldRecord> entries) : fields(std::move(entries)) {
    fields.push_back(kEnd);
    descriptor = {7, "Sample", sizeof(Sample), fields.data(), nullptr};
  }
  std::vector<tova::SerObjFieldRecord> fields;
  tova::SerObjDescriptor descriptor;
};

const std::vector<tova::SerObjFieldRecord> kGood = {
    Entry(33, "text", 0, 48), Entry(18, "small", 48, 4), Entry(19, "big", 56, 8)};

TEST(FakeBinarySerializerTest, WritesAndReadsBackThroughTheDescriptorOffsets) {
  FakeBinarySerializer serializer;
  Described described(kGood);
  Sample source{tova::string8_t("a text longer than fifteen"), 18, 0x1122334455667788};
  tova::SerObjRef ref{&source, &described.descriptor, nullptr};
  uint64_t options = 0;
  uint32_t size = 0;
  // The size comes first because Serialize accepts only a buffer of exactly that size.
  ASSERT_EQ(serializer.GetSerializedSize(&ref, &options, &size, 0), 0);
  std::vector<uint8_t> bytes(size);
  tova::SerByteRange out{bytes.data(), bytes.data() + bytes.size()};
  ASSERT_EQ(serializer.Serialize(&ref, nullptr, &options, &out, 0), 0);
  // Decoding the bytes separately shows what was written, without relying on Deserialize to mirror
  // Serialize.
  const FakeRecord record = FakeBinarySerializer::Decode(bytes);
  EXPECT_EQ(record.typeName, "Sample");
  EXPECT_EQ(record.Field("big").number, 0x1122334455667788u);

  Sample target{tova::string8_t(), 0, 0};
  ref.object = &target;
  const tova::SerConstByteRange in{bytes.data(), bytes.data() + bytes.size()};
  ASSERT_EQ(serializer.Deserialize(&ref, &options, &in, 0), 0);
  EXPECT_EQ(target.text, source.text);
  EXPECT_EQ(target.small, 18u);
  EXPECT_EQ(target.big, source.big);

  // A buffer of another size, a non-zero options word.
  out.end = out.begin + size - 1;
  EXPECT_LT(serializer.Serialize(&ref, nullptr, &options, &out, 0), 0);
  options = 1;
  EXPECT_EQ(serializer.GetSerializedSize(&ref, &options, &size, 0), kInvalidArgument);
  // The count is 1 after both refusals: the options word adds to it, the short buffer does not.
  EXPECT_EQ(serializer.BadArguments(), 1u);
}

// Each case is a descriptor with a single entry. Offset 50 is no multiple of 4, and offset 64 plus
// 8 bytes ends at 72 in a 64-byte record. An unknown type or flag gives kNotSupported rather than
// kInvalidArgument.
TEST(FakeBinarySerializerTest, RefusesDescriptorsThatDisagreeWithTheLayout) {
  const struct {
    tova::SerObjFieldRecord entry;
    tova::result_code_t result;
  } cases[] = {
      {Entry(18, "small", 50, 4), kInvalidArgument},  // misaligned
      {Entry(19, "big", 64, 8), kInvalidArgument},    // past the record
      {Entry(19, "big", 48, 4), kInvalidArgument},    // size of another type
      {Entry(33, "text", 0, 40), kInvalidArgument},      {Entry(17, "odd", 0, 4), kNotSupported},
      {Entry(33, "text", 0, 48, 0x2000), kNotSupported},
  };
  FakeBinarySerializer serializer;
  Sample sample{tova::string8_t(), 0, 0};
  for (const auto& c : cases) {
    Described described({c.entry});
    tova::SerObjRef ref{&sample, &described.descriptor, nullptr};
    uint64_t options = 0;
    uint32_t size = 0;
    EXPECT_EQ(serializer.GetSerializedSize(&ref, &options, &size, 0), c.result) << c.entry.name;
  }
}

// The inputs are empty, one byte short, one byte too long, of type id 8 instead of 7, and with
// field type 19 where the descriptor has 18.
TEST(FakeBinarySerializerTest, LeavesTheRecordAloneForBytesThatDoNotMatchIt) {
  FakeBinarySerializer serializer;
  Described described(kGood);
  FakeRecord record{7,
                    "Sample",
                    sizeof(Sample),
                    {{"text", 33, 0, "t"}, {"small", 18, 1, {}}, {"big", 19, 2, {}}}};
  std::vector<std::vector<uint8_t>> inputs;
  std::vector<uint8_t> whole = FakeBinarySerializer::Encode(record);
  inputs.push_back({});
  inputs.push_back(std::vector<uint8_t>(whole.begin(), whole.end() - 1));
  inputs.push_back(whole);
  inputs.back().push_back(0);
  record.typeId = 8;
  inputs.push_back(FakeBinarySerializer::Encode(record));
  // Restored so that the next input differs in the field type alone.
  record.typeId = 7;
  record.fields[1].type = 19;
  inputs.push_back(FakeBinarySerializer::Encode(record));
  for (const std::vector<uint8_t>& input : inputs) {
    Sample target{tova::string8_t("kept"), 5, 6};
    tova::SerObjRef ref{&target, &described.descriptor, nullptr};
    uint64_t options = 0;
    const tova::SerConstByteRange in{input.data(), input.data() + input.size()};
    EXPECT_EQ(serializer.Deserialize(&ref, &options, &in, 0),
              FakeBinarySerializer::kMalformedInput);
    // Text is the first field, so finding it unchanged shows that nothing is stored before a
    // mismatch in a later field is found.
    EXPECT_EQ(target.text, std::string_view("kept"));
    EXPECT_EQ(target.small, 5u);
  }
}

}  // namespace
}  // namespace fake_host
