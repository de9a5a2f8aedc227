/*
 * Pins down how SslAsn1Iterator moves over encoded bytes: Next goes to the following sibling,
 * while GetChild and GetEncapsulated open a new iterator on the content of the current element.
 * The tests write small encodings as hex text and compare result codes as closely as values,
 * because callers tell the end of a level, a broken header and an unusable iterator apart by code.
 * Content and raw pointers lead into the caller's buffer, so each byte holder must outlive the
 * iterators made on it.
 */
#include "source/component/ssl/detail/asn1_iterator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "source/component/ssl/tests/der_builder.h"
#include "tova/rtl/result_codes.h"

namespace ostrel {
namespace mardel {
namespace ssl {
namespace detail {
namespace {

using testing::ExactBytes;
using testing::der::Hex;

// With no element to stand on, the reading calls and Next give eInvalidState and the output holder
// stays null. The class reported is ApplicationOrPrivate, which real elements can have as well, so
// only IsValid tells the two situations apart.
TEST(SslAsn1IteratorTest, EmptyRangeGivesIteratorThatIsNotValid) {
  const ExactBytes bytes("");
  SslAsn1Iterator iterator(bytes.begin(), bytes.end());
  EXPECT_FALSE(iterator.IsValid());
  EXPECT_EQ(iterator.GetRawSize(), 0u);
  EXPECT_EQ(iterator.GetType(), Asn1Type::None);
  EXPECT_EQ(iterator.GetTagClass(), Asn1TagClass::ApplicationOrPrivate);
  asn1::ByteSpan content;
  EXPECT_EQ(iterator.GetContent(content), tova::eInvalidState);
  tova::types::variant_t value;
  EXPECT_EQ(iterator.GetValue(value), tova::eInvalidState);
  EXPECT_EQ(iterator.GetOid(value), tova::eInvalidState);
  std::unique_ptr<ISslAsn1Iterator> other;
  EXPECT_EQ(iterator.GetChild(other), tova::eInvalidState);
  EXPECT_EQ(iterator.GetEncapsulated(other), tova::eInvalidState);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(iterator.Next(), tova::eInvalidState);

  // A null range behaves like an empty one, so a caller may pass two null pointers for absent
  // data.
  SslAsn1Iterator null(nullptr, nullptr);
  EXPECT_FALSE(null.IsValid());
  EXPECT_EQ(null.GetRawSize(), 0u);
  EXPECT_EQ(null.Next(), tova::eInvalidState);
}

// The bytes are an empty SEQUENCE followed by a NULL, two siblings on one level.
TEST(SslAsn1IteratorTest, WalksSiblingsToTheEndAndNoFurther) {
  const ExactBytes bytes(Hex("30 00 05 00"));
  SslAsn1Iterator iterator(bytes.begin(), bytes.end());
  ASSERT_TRUE(iterator.IsValid());
  EXPECT_EQ(iterator.GetType(), Asn1Type::Sequence);
  EXPECT_EQ(static_cast<uint32_t>(iterator.GetType()), 15u);

  // Opening empty content succeeds and yields an iterator that is not valid. Code that walks
  // children must therefore test IsValid after sOk, or it would take an empty SEQUENCE for one
  // with an element.
  std::unique_ptr<ISslAsn1Iterator> child;
  EXPECT_EQ(iterator.GetChild(child), tova::sOk);
  ASSERT_NE(child, nullptr);
  EXPECT_FALSE(child->IsValid());
  EXPECT_EQ(child->GetTag(), 0u);

  EXPECT_EQ(iterator.Next(), tova::sOk);
  EXPECT_EQ(iterator.GetType(), Asn1Type::Null);
  EXPECT_EQ(static_cast<uint32_t>(iterator.GetType()), 6u);
  // Running off the last element gives eNotFound once; further calls give eNotReady. A loop must
  // treat the first code as its normal end and not call again.
  EXPECT_EQ(iterator.Next(), tova::eNotFound);
  EXPECT_FALSE(iterator.IsValid());
  EXPECT_EQ(iterator.Next(), tova::eNotReady);
  EXPECT_EQ(iterator.Next(), tova::eNotReady);
}

// A bad header met by Next is reported as eInvalidSize, unlike the eNotFound of a clean end, so a
// truncated level can't pass for a finished one. Here the second element announces 5 content bytes
// and 1 is left.
TEST(SslAsn1IteratorTest, HeaderErrorOfNextLeavesIteratorNotValid) {
  // The second element's length runs past the end.
  const ExactBytes bytes(Hex("05 00 04 05 01"));
  SslAsn1Iterator iterator(bytes.begin(), bytes.end());
  ASSERT_TRUE(iterator.IsValid());
  EXPECT_EQ(iterator.Next(), tova::eInvalidSize);
  EXPECT_FALSE(iterator.IsValid());
  EXPECT_EQ(iterator.Next(), tova::eNotReady);
  asn1::ByteSpan content;
  EXPECT_EQ(iterator.GetContent(content), tova::eInvalidState);

  // A malformed first header: not valid, no error.
  const ExactBytes malformed(Hex("04 05 01"));
  // The constructor has no way to return a code, so a broken first header shows only through
  // IsValid. The raw size still covers the 3 bytes given.
  SslAsn1Iterator first(malformed.begin(), malformed.end());
  EXPECT_FALSE(first.IsValid());
  EXPECT_EQ(first.GetRawSize(), 3u);
}

// Class, tag and type are separate answers. Type is set only for known universal tags and uses its
// own numbering: tag 16 is Sequence with value 15, and tag 30 is BmpString with value 28.
// Comparing a raw tag with an Asn1Type value would therefore pick the wrong kind.
TEST(SslAsn1IteratorTest, ReportsClassTagAndType) {
  struct Case {
    const char* encoding;
    Asn1TagClass tagClass;
    uint32_t tag;
    Asn1Type type;
  };
  // Tags from 31 up use the long form, seven bits to a byte: in 1F 81 00 00 the bytes 81 00 give 1
  // * 128 + 0 = 128, and the last 00 is the length.
  const Case cases[] = {
      {"9F 1F 00", Asn1TagClass::ContextSpecific, 31, Asn1Type::None},
      {"80 00", Asn1TagClass::ContextSpecific, 0, Asn1Type::None},
      {"A3 00", Asn1TagClass::ContextSpecific, 3, Asn1Type::None},
      {"42 00", Asn1TagClass::ApplicationOrPrivate, 2, Asn1Type::None},
      {"C2 00", Asn1TagClass::ApplicationOrPrivate, 2, Asn1Type::None},
      {"00 00", Asn1TagClass::Universal, 0, Asn1Type::EndOfContents},
      {"01 01 FF", Asn1TagClass::Universal, 1, Asn1Type::Boolean},
      {"0D 00", Asn1TagClass::Universal, 13, Asn1Type::RelativeOid},
      {"0E 00", Asn1TagClass::Universal, 14, Asn1Type::None},
      {"0F 00", Asn1TagClass::Universal, 15, Asn1Type::None},
      {"10 00", Asn1TagClass::Universal, 16, Asn1Type::Sequence},  // primitive bit not looked at
      {"31 00", Asn1TagClass::Universal, 17, Asn1Type::Set},
      {"1C 00", Asn1TagClass::Universal, 28, Asn1Type::UniversalString},
      {"1D 00", Asn1TagClass::Universal, 29, Asn1Type::None},
      {"1E 00", Asn1TagClass::Universal, 30, Asn1Type::BmpString},
      {"1F 1F 00", Asn1TagClass::Universal, 31, Asn1Type::None},
      {"1F 81 00 00", Asn1TagClass::Universal, 128, Asn1Type::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    const ExactBytes bytes(Hex(c.encoding));
    SslAsn1Iterator iterator(bytes.begin(), bytes.end());
    ASSERT_TRUE(iterator.IsValid());
    EXPECT_EQ(iterator.GetTagClass(), c.tagClass);
    EXPECT_EQ(iterator.GetTag(), c.tag);
    EXPECT_EQ(iterator.GetType(), c.type);
  }
  // The table's numbers for the classes.
  EXPECT_EQ(static_cast<uint32_t>(Asn1TagClass::Universal), 2u);
  EXPECT_EQ(static_cast<uint32_t>(Asn1TagClass::ContextSpecific), 1u);
  EXPECT_EQ(static_cast<uint32_t>(Asn1Type::BmpString), 28u);
}

// The first two elements have the same number and content, 02 and 82 with FF. Only the universal
// one is decoded, to -1; a context-specific tag doesn't say what its content means, so GetValue
// refuses it.
TEST(SslAsn1IteratorTest, ValueOnlyForUniversalClass) {
  const ExactBytes bytes(Hex("02 01 FF 82 01 FF 13 02 61 62"));
  SslAsn1Iterator iterator(bytes.begin(), bytes.end());
  tova::types::variant_t value;
  ASSERT_EQ(iterator.GetValue(value), tova::sOk);
  ASSERT_NE(value.get_if_int64(), nullptr);
  EXPECT_EQ(*value.get_if_int64(), -1);

  ASSERT_EQ(iterator.Next(), tova::sOk);
  EXPECT_EQ(iterator.GetValue(value), tova::eNotSupported);

  ASSERT_EQ(iterator.Next(), tova::sOk);
  ASSERT_EQ(iterator.GetValue(value), tova::sOk);
  ASSERT_NE(value.get_if_string8(), nullptr);
  EXPECT_EQ(value.get_if_string8()->view(), "ab");
}

// GetOid leaves the tag check to its caller, which implicitly tagged fields need. The bytes 88 37
// give 8 * 128 + 55 = 1079, and taking off 80 for the first arc 2 leaves 999.
TEST(SslAsn1IteratorTest, OidIsReadWhateverTheTag) {
  const ExactBytes bytes(Hex("88 02 88 37"));  // [8] registeredID
  SslAsn1Iterator iterator(bytes.begin(), bytes.end());
  tova::types::variant_t value;
  ASSERT_EQ(iterator.GetOid(value), tova::sOk);
  ASSERT_NE(value.get_if_string8(), nullptr);
  EXPECT_EQ(value.get_if_string8()->view(), "2.999");
}

// The OCTET STRING takes offsets 0 to 3, so the indefinite-length SEQUENCE starts at 4 and its
// content at 6.
TEST(SslAsn1IteratorTest, ContentOfDefiniteAndIndefiniteLength) {
  const ExactBytes bytes(Hex("04 02 41 42 30 80 05 00 00 00"));
  SslAsn1Iterator iterator(bytes.begin(), bytes.end());
  asn1::ByteSpan content;
  ASSERT_EQ(iterator.GetContent(content), tova::sOk);
  EXPECT_EQ(content.begin, bytes.begin() + 2);
  EXPECT_EQ(content.size(), 2u);

  ASSERT_EQ(iterator.Next(), tova::sOk);
  ASSERT_EQ(iterator.GetContent(content), tova::sOk);
  EXPECT_EQ(content.begin, bytes.begin() + 6);
  EXPECT_EQ(content.end, bytes.end());  // the end-of-contents octets are part of it

  // So a walk inside sees the NULL, then the end-of-contents element.
  std::unique_ptr<ISslAsn1Iterator> child;
  ASSERT_EQ(iterator.GetChild(child), tova::sOk);
  EXPECT_EQ(child->GetType(), Asn1Type::Null);
  ASSERT_EQ(child->Next(), tova::sOk);
  EXPECT_EQ(child->GetType(), Asn1Type::EndOfContents);
  // The walk ends here because the end-of-contents octets are the last bytes of the parent's
  // content. Code that loops over children sees them as one more element and has to allow for it.
  EXPECT_EQ(child->Next(), tova::eNotFound);
}

// Both calls land on the same inner element but differ in raw range. GetChild gives an iterator
// without one (null and 0), whereas GetEncapsulated gives one that knows its bytes, here the 4
// from offset 2.
TEST(SslAsn1IteratorTest, ChildAndEncapsulatedIterators) {
  // [3] { SEQUENCE { NULL } } then an OCTET STRING wrapping a BOOLEAN.
  const ExactBytes bytes(Hex("A3 04 30 02 05 00 04 03 01 01 00"));
  SslAsn1Iterator root(bytes.begin(), bytes.end());
  EXPECT_EQ(root.GetRawData(), bytes.begin());
  EXPECT_EQ(root.GetRawSize(), bytes.size());

  std::unique_ptr<ISslAsn1Iterator> child;
  ASSERT_EQ(root.GetChild(child), tova::sOk);
  EXPECT_EQ(child->GetType(), Asn1Type::Sequence);
  EXPECT_EQ(child->GetRawData(), nullptr);
  EXPECT_EQ(child->GetRawSize(), 0u);

  std::unique_ptr<ISslAsn1Iterator> encapsulated;
  ASSERT_EQ(root.GetEncapsulated(encapsulated), tova::sOk);
  EXPECT_EQ(encapsulated->GetType(), Asn1Type::Sequence);
  EXPECT_EQ(encapsulated->GetRawData(), bytes.begin() + 2);
  EXPECT_EQ(encapsulated->GetRawSize(), 4u);
  // The new iterator is bounded by the content it was opened on, so it stops here and doesn't run
  // on into the OCTET STRING that follows in the buffer.
  EXPECT_EQ(encapsulated->Next(), tova::eNotFound);

  // Moving the root leaves the iterators already handed out alone; the holders are simply filled
  // again below.
  ASSERT_EQ(root.Next(), tova::sOk);
  // A primitive element's content is read as elements too.
  ASSERT_EQ(root.GetChild(child), tova::sOk);
  EXPECT_EQ(child->GetType(), Asn1Type::Boolean);
  ASSERT_EQ(root.GetEncapsulated(encapsulated), tova::sOk);
  EXPECT_EQ(encapsulated->GetType(), Asn1Type::Boolean);
  EXPECT_EQ(encapsulated->GetRawData(), bytes.begin() + 8);
}

// Unlike GetChild, which accepts empty content, GetEncapsulated needs a readable element. The
// three contents are empty, an inner header announcing 5 bytes with none left, and a lone tag byte
// without a length.
TEST(SslAsn1IteratorTest, EncapsulatedWithoutReadableElementLeavesHolderUnchanged) {
  for (const char* encoding : {"04 00", "04 02 04 05", "A0 01 02"}) {
    SCOPED_TRACE(encoding);
    const ExactBytes bytes(Hex(encoding));
    SslAsn1Iterator iterator(bytes.begin(), bytes.end());
    ASSERT_TRUE(iterator.IsValid());
    auto previous = std::make_unique<SslAsn1Iterator>(bytes.begin(), bytes.end());
    // The address is noted before the move so that the check below can prove the holder still owns
    // the same object, neither reset nor replaced, after the failed call.
    const ISslAsn1Iterator* held = previous.get();
    std::unique_ptr<ISslAsn1Iterator> holder = std::move(previous);
    EXPECT_EQ(iterator.GetEncapsulated(holder), tova::eUnspecifiedError);
    EXPECT_EQ(holder.get(), held);
  }
}

}  // namespace
}  // namespace detail
}  // namespace ssl
}  // namespace mardel
}  // namespace ostrel
