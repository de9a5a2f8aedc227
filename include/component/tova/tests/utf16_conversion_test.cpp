/*
 * Checks the conversion of multibyte text to UTF-16 under a UTF-8 character locale, which the
 * fixture sets and then restores because it is process-wide.
 */
#include "tova/rtl/utf16_conversion.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <typeinfo>

namespace tova {
namespace text {
namespace {

class Utf16ConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied into a string before the switch, since a later setlocale call may overwrite the
    // returned text.
    saved_ = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.utf8"), nullptr);
  }
  void TearDown() override { std::setlocale(LC_CTYPE, saved_.c_str()); }
  std::string saved_;
};

TEST_F(Utf16ConversionTest, DecodesAllLengthsAndSurrogatePairs) {
  const char* text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";
  string16_t result = ConvertToUtf16(text);
  // Five characters become six units, as U+1F600 needs the pair D83D DE00.
  EXPECT_EQ(std::u16string(result.data(), result.size()),
            (std::u16string{u'a', 0x00E9, 0x20AC, 0xD83D, 0xDE00, u'z'}));
  EXPECT_EQ(result.data()[result.size()], u'\0');
  EXPECT_EQ(result.allocator().get(), nullptr);
}

TEST_F(Utf16ConversionTest, EmptyInputsGiveEmptyInlineString) {
  const char* inputs[] = {nullptr, ""};
  for (const char* input : inputs) {
    string16_t result = ConvertToUtf16(input);
    EXPECT_TRUE(result.empty());
    EXPECT_EQ(result.capacity(), 7u);
  }
}

TEST_F(Utf16ConversionTest, InvalidOrIncompleteSequencesThrowBadCast) {
  // Covers a stray continuation byte, two cut-off sequences, an encoded surrogate, a value above
  // 10FFFF and an overlong '/'.
  const char* inputs[] = {"\x80",         "ok\xC3",           "\xF0\x9F\x98",
                          "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC0\xAF"};
  for (const char* input : inputs) {
    EXPECT_THROW(ConvertToUtf16(input), std::bad_cast) << input;
  }
}

}  // namespace
}  // namespace text
}  // namespace tova
