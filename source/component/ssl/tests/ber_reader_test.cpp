/*
 * Checks the BER element reader from single headers up to nested levels. Tables of hex text become
 * an Encoding, whose FirstElement sets a reader on the bytes and reads one header; the tests then
 * compare the reader's pointers, decoded fields and result code. Later tests step along a level,
 * go down into children and call the decode functions directly. Readers point into the buffer they
 * were set on, so each test keeps that buffer alive in a local variable while it uses the reader.
 */
#include "source/component/ssl/detail/ber_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "source/component/ssl/tests/ber_test_support.h"
#include "tova/rtl/result_codes.h"

namespace ostrel {
namespace mardel {
namespace asn1 {
namespace {

using testing::Encoding;

// One encoding and the header expected from it. contentOffset counts the identifier and length
// octets together, so contentOffset + length is where the element ends: 2 + 1 = 3 for "02 01 ff".
struct HeaderCase {
  const char* hex;
  result_code_t rc;
  uint32_t tagClass;
  uint32_t tag;
  bool constructed;
  uint32_t length;
  size_t contentOffset;  // of the first content octet
};

// The first octet holds class, form and a short tag; low bits of 31 mean that the tag follows in
// base 128. In "1f 81 00 02 00 00" the octets 81 00 give 1 * 128 + 0 = 128. An indefinite length
// has to be found by walking the inner elements to the matching end: in "24 80 04 02 41 42 04 01
// 43 00 00" that is 4 + 3 + 2 = 9.
TEST(BerReaderTest, ReadsElementHeaders) {
  const HeaderCase cases[] = {
      {"02 01 ff", tova::sOk, 0, 2, false, 1, 2},
      {"30 00", tova::sOk, 0, 16, true, 0, 2},
      {"9f 1f 00", tova::sOk, 2, 31, false, 0, 3},
      {"1f 81 00 02 00 00", tova::sOk, 0, 128, false, 2, 4},
      {"7f ff ff ff 7f 00", tova::sOk, 1, 0xFFFFFFF, true, 0, 6},
      // A tag number of more than four octets reads as 0.
      {"df 81 80 80 80 00 00", tova::sOk, 3, 0, false, 0, 7},
      // Non-minimal long forms.
      {"04 81 05 01 02 03 04 05", tova::sOk, 0, 4, false, 5, 3},
      {"04 84 00 00 00 01 aa", tova::sOk, 0, 4, false, 1, 6},
      // Indefinite lengths include the closing end-of-contents octets.
      {"24 80 04 02 41 42 04 01 43 00 00", tova::sOk, 0, 4, true, 9, 2},
      {"30 80 00 00", tova::sOk, 0, 16, true, 2, 2},
      {"30 80 30 80 00 00 00 00", tova::sOk, 0, 16, true, 6, 2},
      {"30 80 00 00 00 00", tova::sOk, 0, 16, true, 2, 2},
      {"30 80 04 82 00 01 aa 00 00", tova::sOk, 0, 16, true, 7, 2},
      // High tag numbers are measured alike inside and on an indefinite-length element.
      {"30 80 3f 81 00 80 00 00 00 00", tova::sOk, 0, 16, true, 8, 2},
      {"3f 81 00 80 00 00", tova::sOk, 0, 128, true, 2, 4},
  };
  for (const HeaderCase& c : cases) {
    const Encoding encoding(c.hex);
    result_code_t rc = 0;
    const Reader reader = encoding.FirstElement(&rc);
    // Without a readable header the field checks below would mean nothing, so the first such case
    // ends the test.
    ASSERT_EQ(rc, c.rc) << c.hex;
    ASSERT_TRUE(HasElement(reader)) << c.hex;
    EXPECT_EQ(ElementClass(reader), c.tagClass) << c.hex;
    EXPECT_EQ(ElementTag(reader), c.tag) << c.hex;
    EXPECT_EQ(ElementConstructed(reader), c.constructed) << c.hex;
    EXPECT_EQ(ElementLength(reader), c.length) << c.hex;
    EXPECT_EQ(reader.elementStart, encoding.begin()) << c.hex;
    // After a header is read the position rests on the content, while elementStart still marks the
    // identifier octet.
    EXPECT_EQ(reader.position, encoding.begin() + c.contentOffset) << c.hex;
    EXPECT_EQ(reader.elementEnd, encoding.begin() + c.contentOffset + c.length) << c.hex;
  }
}

// The result code depends on where the header stands. "04 85" with five length octets is
// eNotSupported at the top level, but inside "30 80" the same form comes out as eUnexpected,
// because the scan for the closing octets reports one code for its failures. Lengths close to 2^32
// have to be compared with the octets left; added to a 32-bit pointer they could wrap.
TEST(BerReaderTest, RejectsMalformedHeadersAndLeavesNoCurrentElement) {
  const struct {
    const char* hex;
    result_code_t rc;
  } cases[] = {
      {"", tova::eNotFound},
      {"1f", tova::eBufferTooSmall},
      {"1f 81", tova::eBufferTooSmall},
      {"02", tova::eBufferTooSmall},
      {"04 81", tova::eBufferTooSmall},
      {"04 82 01", tova::eBufferTooSmall},
      // A long form must be followed by a content octet within the level.
      {"04 81 00", tova::eBufferTooSmall},
      {"04 85 01 02 03 04 05", tova::eNotSupported},
      {"04 03 01 02", tova::eInvalidSize},
      // A 32-bit length at the very end of the level.
      {"04 84 ff ff ff ff 00", tova::eInvalidSize},
      {"04 84 ff ff ff fe 00", tova::eInvalidSize},
      {"30 80", tova::eUnexpected},
      {"30 80 00", tova::eUnexpected},
      {"30 80 04 05 01 00 00", tova::eUnexpected},
      {"30 80 04 84 ff ff ff ff 00 00", tova::eUnexpected},
      {"30 80 04 85 00 00 00 00 01 00 00", tova::eUnexpected},
      {"30 80 04 82 01", tova::eUnexpected},
      {"30 80 30 80 00 00", tova::eUnexpected},
      {"30 80 3f 81", tova::eUnexpected},
  };
  for (const auto& c : cases) {
    const Encoding encoding(c.hex);
    result_code_t rc = 0;
    const Reader reader = encoding.FirstElement(&rc);
    EXPECT_EQ(rc, c.rc) << c.hex;
    EXPECT_FALSE(HasElement(reader)) << c.hex;
    // An end-of-contents header also reads as tag 0, class 0 and length 0, so only HasElement
    // tells it from a failed read.
    EXPECT_EQ(ElementTag(reader), 0u) << c.hex;
    EXPECT_EQ(ElementClass(reader), 0u) << c.hex;
    EXPECT_EQ(ElementLength(reader), 0u) << c.hex;
    ByteSpan span;
    EXPECT_EQ(GetContentSpan(reader, span), tova::eInvalidState) << c.hex;
  }
}

// The sample nests indefinite lengths, a two-octet tag number and a segmented string. The
// outermost closing pair is its last two octets, so each shorter prefix is incomplete; even 21 of
// the 22 octets end in half a pair.
TEST(BerReaderTest, EveryTruncationOfAnEncodingFailsWithinItsBytes) {
  const Encoding whole("30 80 a0 80 1f 81 00 03 01 02 03 00 00 24 80 04 01 41 00 00 00 00");
  const Reader full = whole.FirstElement();
  ASSERT_TRUE(HasElement(full));
  ASSERT_EQ(full.elementEnd, whole.end());
  for (size_t size = 0; size < whole.size(); ++size) {
    // Each prefix gets a block of its own size. Reading from the whole buffer instead would hide
    // an overrun, as the missing octets would still be there.
    const std::unique_ptr<uint8_t[]> prefix(new uint8_t[size == 0 ? 1 : size]);
    std::copy(whole.begin(), whole.begin() + size, prefix.get());
    Reader reader;
    ResetReader(reader, prefix.get(), prefix.get() + size);
    EXPECT_NE(ReadElementHeader(reader), tova::sOk) << size;
    EXPECT_FALSE(HasElement(reader)) << size;
  }
}

TEST(BerReaderTest, WalksALevelToItsEnd) {
  const Encoding encoding("30 00 05 00");
  Reader reader = encoding.FirstElement();
  EXPECT_EQ(ElementTag(reader), 16u);
  // The next header is read from the end of the current element: offset 2, just after the empty
  // SEQUENCE.
  ASSERT_EQ(ReadNextElementHeader(reader), tova::sOk);
  EXPECT_EQ(ElementTag(reader), 5u);
  EXPECT_EQ(ReadNextElementHeader(reader), tova::eNotFound);
  EXPECT_FALSE(HasElement(reader));
  // Running off the end drops the element but keeps the level. A further step then has no element
  // to start from, which is why the code changes from eNotFound to eInvalidState.
  EXPECT_TRUE(HasLevel(reader));
  EXPECT_EQ(ReadNextElementHeader(reader), tova::eInvalidState);
}

TEST(BerReaderTest, ChildReaderStandsOnTheFirstInnerElement) {
  // SEQUENCE { INTEGER 5, SEQUENCE {} }
  const Encoding encoding("30 05 02 01 05 30 00");
  const Reader outer = encoding.FirstElement();
  Reader child;
  ASSERT_EQ(GetChildReader(outer, child), tova::sOk);
  // The child's level is the parent's content, offsets 2 to 7, and its first header has already
  // been read.
  EXPECT_EQ(child.levelBegin, encoding.begin() + 2);
  EXPECT_EQ(child.levelEnd, encoding.end());
  EXPECT_EQ(ElementTag(child), 2u);
  ByteSpan span;
  ASSERT_EQ(GetContentSpan(child, span), tova::sOk);
  EXPECT_EQ(span.begin, encoding.begin() + 4);
  EXPECT_EQ(span.size(), 1u);
  // The content span leaves the header out and the element span includes it: one octet from offset
  // 4 against three from offset 2.
  ASSERT_EQ(GetElementSpan(child, span), tova::sOk);
  EXPECT_EQ(span.begin, encoding.begin() + 2);
  EXPECT_EQ(span.size(), 3u);

  ASSERT_EQ(ReadNextElementHeader(child), tova::sOk);
  Reader empty;
  // Empty content is no error: the call succeeds and hands back a cleared reader, so callers have
  // to test for an element.
  EXPECT_EQ(GetChildReader(child, empty), tova::sOk);
  EXPECT_FALSE(HasLevel(empty));
  EXPECT_FALSE(HasElement(empty));
  EXPECT_EQ(ElementTag(empty), 0u);

  // Neither a cleared reader nor one past its last element has a child or content.
  Reader grandChild;
  EXPECT_EQ(GetChildReader(empty, grandChild), tova::eInvalidState);
  EXPECT_EQ(ReadNextElementHeader(child), tova::eNotFound);
  EXPECT_EQ(GetChildReader(child, grandChild), tova::eInvalidState);
  EXPECT_EQ(GetElementSpan(child, span), tova::eInvalidState);
}

TEST(BerReaderTest, ChildOfMalformedContentIsCleared) {
  const Encoding encoding("30 02 04 05");
  const Reader outer = encoding.FirstElement();
  Reader child;
  // The outer element is well formed, but its content "04 05" promises five octets and holds none.
  // The call still gives sOk, and only the cleared child shows that nothing could be read.
  EXPECT_EQ(GetChildReader(outer, child), tova::sOk);
  EXPECT_FALSE(HasLevel(child));
  EXPECT_EQ(ElementTag(child), 0u);
  EXPECT_EQ(ReadElementHeader(child), tova::eNotFound);
}

// The position is passed by reference and may move only on success, so a caller can report or
// retry from the same place. In "1f 81" the tag's last octet announces another one that never
// comes.
TEST(BerReaderTest, DecodeFunctionsLeaveThePositionOnFailure) {
  const Encoding encoding("1f 81");
  const uint8_t* position = encoding.begin();
  uint32_t tagClass = 9;
  uint32_t tag = 9;
  bool constructed = false;
  EXPECT_EQ(DecodeIdentifier(encoding.end(), position, tagClass, tag, constructed),
            tova::eBufferTooSmall);
  EXPECT_EQ(position, encoding.begin());

  // 84 announces four length octets and three follow. The output keeps its 7, so a partly read
  // length never gets out.
  const Encoding length("84 00 00 01");
  position = length.begin();
  uint32_t value = 7;
  EXPECT_EQ(DecodeLength(length.begin(), length.end(), position, value), tova::eBufferTooSmall);
  EXPECT_EQ(position, length.begin());
  EXPECT_EQ(value, 7u);
}

}  // namespace
}  // namespace asn1
}  // namespace mardel
}  // namespace ostrel
