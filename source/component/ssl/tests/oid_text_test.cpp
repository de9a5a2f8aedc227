/*
 * Checks both directions between dotted object identifier text and its BER content octets, using
 * tables of input, result code and expected output. FormatOid is run over raw octets and over a
 * reader, and writes its text into a variant; EncodeOid appends octets to a vector. The last test
 * feeds the output of EncodeOid into FormatOid. The two directions accept different ranges: 2.999
 * can be read but not encoded, so the round trip uses identifiers that lie inside both.
 */
#include "source/component/ssl/detail/oid_text.h"

#include <gtest/gtest.h>

#include <string>

#include "source/component/ssl/tests/ber_test_support.h"
#include "tova/rtl/result_codes.h"

namespace ostrel {
namespace mardel {
namespace asn1 {
namespace {

using testing::Encoding;
using tova::types::variant_t;

std::string Hex(const tova::types::vector_t<unsigned char>& octets) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char octet : octets) {
    if (!text.empty()) text.push_back(' ');
    text.push_back(kDigits[octet >> 4]);
    text.push_back(kDigits[octet & 15]);
  }
  return text;
}

TEST(OidTextTest, FormatsContentOctetsAsDottedText) {
  // The first subidentifier packs two arcs as 40 * first + second, so 27 (39) is 0.39 and 28 (40)
  // is 1.0. From 80 up the first arc stays 2: 88 37 is 8 * 128 + 55 = 1079, and 1079 - 80 gives
  // 2.999.
  const struct {
    const char* hex;
    result_code_t rc;
    const char* text;
  } cases[] = {
      {"2a 86 48 86 f7 0d 01 09 01", tova::sOk, "1.2.840.113549.1.9.1"},
      {"55 1d 11", tova::sOk, "2.5.29.17"},
      {"88 37", tova::sOk, "2.999"},
      {"00", tova::sOk, "0.0"},
      {"27", tova::sOk, "0.39"},
      {"28", tova::sOk, "1.0"},
      {"4f", tova::sOk, "1.39"},
      {"50", tova::sOk, "2.0"},
      {"2a 00 80 00", tova::sOk, "1.2.0.0"},
      {"2a ff ff ff 7f", tova::sOk, "1.2.268435455"},
      {"", tova::sOk, ""},
      // An unfinished last subidentifier is dropped.
      {"2a 86", tova::sOk, "1.2"},
      {"86", tova::sOk, ""},
      {"2a 81 80 80 80 00", tova::eNotSupported, nullptr},
      {"81 80 80 80 00", tova::eNotSupported, nullptr},
  };
  // Four groups of seven bits reach 268435455, the largest value read here; 81 80 80 80 00 is one
  // more and is refused.
  for (const auto& c : cases) {
    const Encoding content(c.hex);
    variant_t value;
    // The bool marks the variant, so that a refused input can be shown to leave the old value in
    // place.
    value.set_bool(true);
    ASSERT_EQ(FormatOid(content.begin(), content.end(), value), c.rc) << c.hex;
    if (c.text == nullptr) {
      EXPECT_EQ(value.kind(), tova::types::kVariantBool) << c.hex;
    } else {
      ASSERT_NE(value.get_if_string8(), nullptr) << c.hex;
      EXPECT_EQ(value.get_if_string8()->view(), c.text) << c.hex;
    }
  }
}

TEST(OidTextTest, ReaderFormReadsTheContentWhateverTheTag) {
  const Encoding implicit("88 03 2a 86 48");  // [8] registeredID
  variant_t value;
  ASSERT_EQ(FormatOid(implicit.FirstElement(), value), tova::sOk);
  EXPECT_EQ(value.get_if_string8()->view(), "1.2.840");
  EXPECT_EQ(FormatOid(Reader(), value), tova::eInvalidState);
}

TEST(OidTextTest, EncodesDottedText) {
  // 2.175 gives 80 + 175 = 255, while 2.176 would need 256. A lone first arc succeeds but adds no
  // octets.
  const struct {
    const char* text;
    result_code_t rc;
    const char* hex;
  } cases[] = {
      {"1.2.840.113549.1.9.1", tova::sOk, "2a 86 48 86 f7 0d 01 09 01"},
      {"2.5.29.17", tova::sOk, "55 1d 11"},
      // The first two arcs must fit one octet.
      {"2.175", tova::sOk, "ff"},
      {"2.176", tova::eInvalidArgument, ""},
      {"2.999", tova::eInvalidArgument, ""},
      {"1.2.0", tova::sOk, "2a 00"},
      {"1.2.3.", tova::sOk, "2a 03"},
      {"1.2.2684354559", tova::sOk, "2a 89 ff ff ff 7f"},
      {"1.2.4294967295", tova::eBufferTooSmall, ""},
      {"", tova::sOk, ""},
      {"1", tova::sOk, ""},
      {"1..2", tova::eInvalidArgument, ""},
      {".1.2", tova::eInvalidArgument, ""},
      {"1.2..", tova::eInvalidArgument, ""},
      {"1.2.a", tova::eInvalidArgument, ""},
      {"1.2 ", tova::eInvalidArgument, ""},
      {"1.2.42949672950", tova::eBufferTooSmall, ""},
      {"1.2.300000000.1", tova::eBufferTooSmall, ""},
  };
  for (const auto& c : cases) {
    // The leading ee shows that EncodeOid appends after existing octets and that a refused text
    // adds nothing.
    tova::types::vector_t<unsigned char> octets{0xee};
    ASSERT_EQ(EncodeOid(c.text, octets), c.rc) << c.text;
    const std::string expected = *c.hex == '\0' ? "ee" : std::string("ee ") + c.hex;
    EXPECT_EQ(Hex(octets), expected) << c.text;
  }
}

TEST(OidTextTest, EncodingAndFormattingAreInverse) {
  for (const char* text : {"1.2.840.113549.1.9.1", "2.5.4.3", "0.9.2342.19200300.100.1.25",
                           "2.16.840.1.113730.1.1", "1.3.6.1.4.1.311.60.2.1.3"}) {
    tova::types::vector_t<unsigned char> octets;
    ASSERT_EQ(EncodeOid(text, octets), tova::sOk) << text;
    variant_t value;
    ASSERT_EQ(FormatOid(octets.begin(), octets.end(), value), tova::sOk) << text;
    EXPECT_EQ(value.get_if_string8()->view(), text);
  }
}

}  // namespace
}  // namespace asn1
}  // namespace mardel
}  // namespace ostrel
