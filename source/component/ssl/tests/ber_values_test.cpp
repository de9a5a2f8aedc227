/*
 * Checks how single BER elements become variant values, tag by tag. Most tests are tables run by
 * RunCases, which reads the header, presets the value to a marker, calls ConvertPrimitive and lets
 * Matches compare kind and payload with an Expected. The marker makes one rule visible throughout:
 * a conversion that fails leaves the out value as it was. The last tests cover times, a reader
 * without an element, and which allocator owns the memory.
 */
#include "source/component/ssl/detail/ber_values.h"

#include <gtest/gtest.h>

#include <string>

#include "source/component/ssl/tests/ber_test_support.h"
#include "testing/fake_host/fake_allocator.h"
#include "tova/rtl/result_codes.h"

namespace ostrel {
namespace mardel {
namespace asn1 {
namespace {

using testing::Encoding;
using tova::types::variant_t;

constexpr int64_t kUntouched = 424242;

// What a conversion must leave in the out value.
struct Expected {
  // The kind decides which of the fields below counts. Text and byte vectors share one field, so
  // the kind alone tells them apart.
  uint32_t kind;
  int64_t number = 0;  // bool, int64
  std::string bytes;   // string8, byte vector
  std::u16string units;
};

Expected Empty() { return {tova::types::kVariantEmpty, 0, {}, {}}; }
Expected Bool(bool b) { return {tova::types::kVariantBool, b, {}, {}}; }
Expected Int(int64_t n) { return {tova::types::kVariantInt64, n, {}, {}}; }
// The string is built with an explicit size, since the octets may include zeros that would end a C
// string early.
Expected Bytes(const char* hex) {
  const Encoding encoding(hex);
  return {tova::types::kVariantBytes,
          0,
          std::string(reinterpret_cast<const char*>(encoding.begin()), encoding.size()),
          {}};
}
Expected Text(std::string text) { return {tova::types::kVariantString8, 0, std::move(text), {}}; }
Expected Wide(std::u16string units) {
  return {tova::types::kVariantString16, 0, {}, std::move(units)};
}
// Same kind and number as the preset in RunCases, so it matches only if the conversion wrote
// nothing.
Expected Untouched() { return Int(kUntouched); }

::testing::AssertionResult Matches(const variant_t& value, const Expected& expected) {
  // Kinds are compared first because each payload check below runs only for its own kind; a value
  // of the wrong kind could otherwise be held against a field that was left at its default.
  if (value.kind() != expected.kind) {
    return ::testing::AssertionFailure() << "kind " << value.kind();
  }
  // Stays true for an empty value, which has no payload to compare.
  bool same = true;
  if (const bool* b = value.get_if_bool()) same = *b == (expected.number != 0);
  if (const int64_t* n = value.get_if_int64()) same = *n == expected.number;
  if (const auto* bytes = value.get_if_bytes()) {
    same = std::string(bytes->begin(), bytes->end()) == expected.bytes;
  }
  if (const auto* text = value.get_if_string8()) same = text->view() == expected.bytes;
  if (const auto* text = value.get_if_string16()) same = text->view() == expected.units;
  if (!same) return ::testing::AssertionFailure() << "payload differs";
  return ::testing::AssertionSuccess();
}

struct ConvertCase {
  const char* hex;
  result_code_t rc;
  Expected value;
};

// Each encoding must have a readable header, so that the result checked is the conversion's own.
// The assertion leaves this function only, not the test that called it.
void RunCases(const std::vector<ConvertCase>& cases) {
  for (const ConvertCase& c : cases) {
    const Encoding encoding(c.hex);
    result_code_t rc = 0;
    const Reader reader = encoding.FirstElement(&rc);
    ASSERT_EQ(rc, tova::sOk) << c.hex;
    variant_t value;
    // Preset before each case, so that one case's result cannot pass for the next one's.
    value.set_int64(kUntouched);
    EXPECT_EQ(ConvertPrimitive(reader, value), c.rc) << c.hex;
    EXPECT_TRUE(Matches(value, c.value)) << c.hex;
  }
}

// Integers are signed and big-endian: 00 80 is 128, ff 7f is -129. Up to eight octets give an
// int64; nine are handed over as raw bytes in their original order. In the object identifier, 55
// is 85 = 2 * 40 + 5, which yields the first two arcs "2.5". An arc of five octets carries up to
// 35 bits and is turned down.
TEST(BerValuesTest, ScalarsByTag) {
  RunCases({
      {"01 01 01", tova::sOk, Bool(true)},
      {"01 01 ff", tova::sOk, Bool(true)},
      {"01 01 00", tova::sOk, Bool(false)},
      {"01 02 ff ff", tova::eInvalidSize, Untouched()},
      {"01 00", tova::eInvalidSize, Untouched()},
      {"02 01 ff", tova::sOk, Int(-1)},
      {"02 01 7f", tova::sOk, Int(127)},
      {"02 02 00 80", tova::sOk, Int(128)},
      {"02 02 ff 7f", tova::sOk, Int(-129)},
      {"02 08 80 00 00 00 00 00 00 00", tova::sOk, Int(INT64_MIN)},
      {"02 08 7f ff ff ff ff ff ff ff", tova::sOk, Int(INT64_MAX)},
      {"0a 01 02", tova::sOk, Int(2)},
      {"02 09 00 ff ff ff ff ff ff ff ff", tova::sOk, Bytes("00 ff ff ff ff ff ff ff ff")},
      {"02 00", tova::eInvalidSize, Untouched()},
      {"0a 00", tova::eInvalidSize, Untouched()},
      {"05 00", tova::sOk, Empty()},
      {"05 01 00", tova::eInvalidSize, Untouched()},
      {"06 03 55 1d 11", tova::sOk, Text("2.5.29.17")},
      {"06 00", tova::sOk, Text("")},
      {"06 05 81 80 80 80 00", tova::eNotSupported, Untouched()},
  });
}

// The headers are all readable, so the refusal comes from the choice by tag. Tags 31 and 128 make
// sure that long-form tag numbers take the same way out.
TEST(BerValuesTest, TagsWithoutAConversion) {
  RunCases({
      {"00 00", tova::eNotSupported, Untouched()},
      {"07 00", tova::eNotSupported, Untouched()},
      {"09 01 00", tova::eNotSupported, Untouched()},
      {"0d 01 01", tova::eNotSupported, Untouched()},
      {"30 00", tova::eNotSupported, Untouched()},
      {"1c 04 00 00 00 41", tova::eNotSupported, Untouched()},
      {"1d 00", tova::eNotSupported, Untouched()},
      {"1f 1f 00", tova::eNotSupported, Untouched()},
      {"1f 81 00 01 41", tova::eNotSupported, Untouched()},
  });
}

// The first content octet counts the unused bits at the end. a0 is 1010 0000 and reversed 0000
// 0101, or 05, so bit 0 of the string becomes the lowest bit of the byte. In "07 ff 80" only the
// last octet is trimmed: 80 turns into 01 and the seven bits above it are cleared. Counts above 7
// are refused, but only once there are two octets.
TEST(BerValuesTest, BitStringsReverseTheBitOrderAndClearUnusedBits) {
  RunCases({
      {"03 02 05 a0", tova::sOk, Bytes("05")},  // key usage bits 0 and 2
      {"03 03 07 ff 80", tova::sOk, Bytes("ff 01")},
      {"03 03 00 01 02", tova::sOk, Bytes("80 40")},
      {"03 02 07 ff", tova::sOk, Bytes("01")},
      {"03 02 00 ff", tova::sOk, Bytes("ff")},
      // Fewer than two octets: empty, whatever the first octet says.
      {"03 01 09", tova::sOk, Bytes("")},
      {"03 00", tova::sOk, Bytes("")},
      {"23 00", tova::sOk, Bytes("")},
      {"03 02 08 ff", tova::eInvalidSize, Untouched()},
      {"23 04 03 02 00 ff", tova::eNotSupported, Untouched()},
  });
}

// A constructed string is joined from its segments up to an end-of-contents element; empty content
// is settled before that and needs none. Segments must be primitive, universal and of tag 4, so 44
// and 80 are refused for their class. Headers are bounded by the outer content, not by the buffer:
// in "24 02 04 01 41" the octet 41 lies outside, hence eInvalidSize. Octets gathered before a
// failure never reach the out value.
TEST(BerValuesTest, OctetStringsPrimitiveAndSegmented) {
  RunCases({
      {"04 03 01 02 03", tova::sOk, Bytes("01 02 03")},
      {"04 81 05 01 02 03 04 05", tova::sOk, Bytes("01 02 03 04 05")},
      {"04 00", tova::sOk, Bytes("")},
      {"24 00", tova::sOk, Bytes("")},
      {"24 80 04 02 41 42 04 01 43 00 00", tova::sOk, Bytes("41 42 43")},
      {"24 80 04 00 04 01 43 00 00", tova::sOk, Bytes("43")},
      {"24 80 00 00", tova::sOk, Bytes("")},
      // Definite length: the segments run out before an end-of-contents element.
      {"24 07 04 02 41 42 04 01 43", tova::eNotFound, Untouched()},
      {"24 80 24 80 04 01 41 00 00 00 00", tova::eNotSupported, Untouched()},
      {"24 80 05 00 00 00", tova::eNotSupported, Untouched()},
      {"24 80 44 01 41 00 00", tova::eNotSupported, Untouched()},
      {"24 80 80 01 41 00 00", tova::eNotSupported, Untouched()},
      {"24 80 04 01 41 00 01 00 00 00", tova::eNotSupported, Untouched()},
      // A segment header that cannot be read is an error, not an empty value.
      {"24 03 04 05 41", tova::eInvalidSize, Untouched()},
      {"24 02 04 01 41", tova::eInvalidSize, Untouched()},
      {"24 03 04 01 41", tova::eNotFound, Untouched()},
  });
}

// Octets are copied without a check against the character set that the tag stands for, so e9, ff
// and zeros survive. Constructed forms work only when empty; with content they give
// eNotImplemented, unlike bit and octet strings, where refused forms give eNotSupported.
TEST(BerValuesTest, EightBitStringsAreTakenAsTheyStand) {
  RunCases({
      {"13 03 61 62 63", tova::sOk, Text("abc")},
      {"12 02 31 32", tova::sOk, Text("12")},
      {"14 02 e9 00", tova::sOk, Text(std::string("\xe9\0", 2))},
      {"15 01 7f", tova::sOk, Text("\x7f")},
      {"16 05 61 40 62 2e 63", tova::sOk, Text("a@b.c")},
      {"19 01 20", tova::sOk, Text(" ")},
      {"1a 01 ff", tova::sOk, Text("\xff")},
      {"1b 01 41", tova::sOk, Text("A")},
      {"13 00", tova::sOk, Text("")},
      {"33 00", tova::sOk, Text("")},
      {"33 03 13 01 41", tova::eNotImplemented, Untouched()},
      {"36 03 16 01 41", tova::eNotImplemented, Untouched()},
  });
}

// BMP text is read in big-endian pairs, and an odd last octet is dropped. UTF-8 continuation
// octets add their low six bits whatever the upper two say: c3 00 gives 3 * 64 + 0 = 00c0. Code
// points above FFFF become surrogate pairs. Refused are a lead octet of 80 or f8, a sequence cut
// short and a result above 10FFFF, as f4 90 80 80 would give 110000.
TEST(BerValuesTest, Utf8AndBmpStringsBecomeUtf16) {
  RunCases({
      {"1e 04 00 41 00 42", tova::sOk, Wide(u"AB")},
      {"1e 03 00 41 00", tova::sOk, Wide(u"A")},
      {"1e 02 20 ac", tova::sOk, Wide(u"\u20ac")},
      {"1e 00", tova::sOk, Wide(u"")},
      {"3e 02 00 41", tova::eNotImplemented, Untouched()},
      {"0c 03 61 62 63", tova::sOk, Wide(u"abc")},
      {"0c 02 c3 a9", tova::sOk, Wide(u"\u00e9")},
      {"0c 03 e2 82 ac", tova::sOk, Wide(u"\u20ac")},
      {"0c 04 f0 9f 98 80", tova::sOk, Wide(u"\U0001F600")},
      {"0c 04 f4 8f bf bf", tova::sOk, Wide(u"\U0010FFFF")},
      // Over-long forms, encoded surrogates and bad continuations are not rejected.
      {"0c 02 c0 80", tova::sOk, Wide(std::u16string(1, u'\0'))},
      {"0c 03 ed a0 80", tova::sOk, Wide(std::u16string(1, char16_t{0xD800}))},
      {"0c 04 f0 80 80 41", tova::sOk, Wide(u"\u0001")},
      {"0c 02 c3 00", tova::sOk, Wide(u"\u00c0")},
      {"0c 00", tova::sOk, Wide(u"")},
      {"2c 00", tova::sOk, Wide(u"")},
      {"0c 01 80", tova::eInvalidArgument, Untouched()},
      {"0c 01 f8", tova::eInvalidArgument, Untouched()},
      {"0c 02 e2 82", tova::eInvalidArgument, Untouched()},
      {"0c 04 61 f0 9f 98", tova::eInvalidArgument, Untouched()},
      {"0c 04 f4 90 80 80", tova::eInvalidArgument, Untouched()},
      {"2c 03 0c 01 41", tova::eNotImplemented, Untouched()},
  });
}

TEST(BerValuesTest, TimesByTag) {
  // The literals are split after the length because a hex escape takes in as many hex digits as
  // follow; joined, "\x0d" would swallow the 4 of the year.
  const Encoding utc = Encoding::FromText(
      "\x17\x0d"
      "491231235959Z");
  const Encoding generalized = Encoding::FromText(
      "\x18\x0f"
      "20240229120000Z");
  // 37 is the UTCTime octet 17 with the constructed bit 20 added.
  const Encoding constructed = Encoding::FromText("\x37\x03\x04\x01\x41");
  variant_t value;
  ASSERT_EQ(ConvertPrimitive(utc.FirstElement(), value), tova::sOk);
  ASSERT_NE(value.get_if_datetime(), nullptr);
  EXPECT_EQ(value.get_if_datetime()->value, 141690815990000000);
  // The same value is used again, so a successful conversion also has to replace an earlier date.
  ASSERT_EQ(ConvertPrimitive(generalized.FirstElement(), value), tova::sOk);
  ASSERT_NE(value.get_if_datetime(), nullptr);
  EXPECT_EQ(value.get_if_datetime()->value, 133536816000000000);
  EXPECT_EQ(ConvertPrimitive(constructed.FirstElement(), value), tova::eNotImplemented);
}

// A default reader stands on nothing, which is reported as a wrong state and not as an unsupported
// tag.
TEST(BerValuesTest, ReaderWithoutCurrentElementReadsNothing) {
  Reader reader;
  variant_t value;
  EXPECT_EQ(ConvertPrimitive(reader, value), tova::eInvalidState);
  EXPECT_EQ(value.kind(), tova::types::kVariantEmpty);
}

// The allocator is declared outside the inner block because the value gives its memory back to it
// when the block ends.
TEST(BerValuesTest, ValuesAreBuiltWithTheOutValuesAllocator) {
  fake_host::FakeAllocator allocator;
  {
    const Encoding text = Encoding::FromText(
        "\x13\x14"
        "a longer printable s");
    const Encoding segmented("24 80 04 10 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 00 00");
    variant_t value(&allocator);
    ASSERT_EQ(ConvertPrimitive(text.FirstElement(), value), tova::sOk);
    EXPECT_EQ(value.get_if_string8()->view(), "a longer printable s");
    // Exactly one live block shows that the text's memory came from this allocator and that no
    // temporary copy was left in it.
    EXPECT_EQ(allocator.LiveBlocks(), 1u);
    ASSERT_EQ(ConvertPrimitive(segmented.FirstElement(), value), tova::sOk);
    EXPECT_EQ(value.get_if_bytes()->size(), 16u);
    EXPECT_EQ(allocator.LiveBlocks(), 1u);  // the text was freed
    EXPECT_EQ(value.get_if_bytes()->allocator().get(), &allocator);

    allocator.FailAllocsFrom(1);
    // The new text has to be built before the old bytes are released. When its allocation throws,
    // the value still holds all 16 bytes.
    EXPECT_THROW(ConvertPrimitive(text.FirstElement(), value), std::bad_alloc);
    EXPECT_EQ(value.get_if_bytes()->size(), 16u);
  }
  // With the value destroyed, each block has been returned once and no reference to the allocator
  // remains.
  EXPECT_EQ(allocator.LiveBlocks(), 0u);
  EXPECT_EQ(allocator.BadFrees(), 0u);
  EXPECT_EQ(allocator.RefCount(), 0);
}

}  // namespace
}  // namespace asn1
}  // namespace mardel
}  // namespace ostrel
