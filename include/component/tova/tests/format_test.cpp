#include "tova/rtl/format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>

#include "testing/fake_host/fake_allocator.h"

namespace tova {
namespace format {
namespace {

FormatSpec Spec(uint32_t width, char32_t fill, int32_t align, int32_t base = 10,
                bool show_base = false) {
  FormatSpec spec;
  spec.width = width;
  spec.fill = fill;
  spec.align = align;
  spec.base = base;
  spec.showBase = show_base;
  return spec;
}

struct TextCase {
  FormatSpec spec;
  const char* prefix;
  const char* text;
  const char* expected;
};

TEST(WriteFormattedTest, PadsByAlignmentIntoBothNarrowTargets) {
  const TextCase cases[] = {
      {Spec(5, U'*', 1), "0x", "1f", "*0x1f"},
      {Spec(5, U'*', 0), "0x", "1f", "0x*1f"},
      {Spec(5, U'*', -1), "0x", "1f", "0x1f*"},
      {Spec(4, U' ', 1), "-", "5", "  -5"},
      {Spec(4, U' ', 0), "-", "5", "-  5"},
      {Spec(3, U'.', 7), "ab", "cd", "abcd"},  // narrower than the text: nothing cut
      {Spec(0, U'.', 1), "", "", ""},
      {Spec(30, U'-', -1), "", "x", "x-----------------------------"},
      {Spec(6, U'\u00e9', 1), "0x", "1f", "0x1f"},  // no one-byte form: no padding
      {Spec(6, U'\U00110000', 0), "0x", "1f", "0x1f"},
  };
  for (const TextCase& c : cases) {
    detail::SmallString small;
    small.append("<", 1);
    WriteFormatted(small, c.spec, c.text, strlen(c.text), c.prefix, strlen(c.prefix));
    EXPECT_EQ(small.view(), std::string("<") + c.expected);

    string8_t framework("<");
    WriteFormatted(framework, c.spec, c.text, strlen(c.text), c.prefix, strlen(c.prefix));
    EXPECT_EQ(framework.view(), std::string("<") + c.expected);
  }
}

TEST(WriteFormattedTest, TextInsideTheTargetSurvivesItsGrowth) {
  string8_t target(std::string(20, 'a').c_str());  // a heap text
  const std::string before(target.view());
  WriteFormatted(target, Spec(100, U'-', -1), target.data(), target.size(), target.data(), 1);
  EXPECT_EQ(target.view(), before + "a" + before + std::string(100 - 21, '-'));
}

struct IntegerCase {
  FormatSpec spec;
  uint64_t value;
  const char* prefix;  // nullptr: none given
  const char* expected;
};

TEST(WriteIntegerTest, DigitsPrefixAndPadding) {
  const IntegerCase cases[] = {
      {Spec(0, U' ', 1, 2), 0, nullptr, "0"},
      {Spec(0, U' ', 1, 8), 0, nullptr, "0"},
      {Spec(0, U' ', 1, 10), 0, nullptr, "0"},
      {Spec(0, U' ', 1, 16), 0, nullptr, "0"},
      {Spec(0, U' ', 1, 16), 0xdeadbeef, nullptr, "deadbeef"},
      {Spec(8, U'0', 1, 16, true), 255, nullptr, "00000xff"},
      {Spec(8, U'0', 0, 16, true), 255, nullptr, "0x0000ff"},
      {Spec(8, U'0', -1, 16, true), 255, nullptr, "0xff0000"},
      {Spec(0, U' ', 1, 10, true), 255, nullptr, "255"},
      {Spec(0, U' ', 1, 8, true), 8, nullptr, "010"},
      {Spec(0, U' ', 1, 8, false), 8, nullptr, "10"},
      {Spec(5, U'*', 1, 16), 0x1f, "0x", "*0x1f"},
      {Spec(0, U' ', 1, 16, true), 0x1f, "#", "#1f"},  // the caller's prefix wins
      {Spec(4, U' ', 0, 10), 5, "-", "-  5"},
      {Spec(2, U' ', 1, 10), 7, nullptr, " 7"},
      {Spec(16, U'0', 1, 16), 0x1234, nullptr, "0000000000001234"},
      {Spec(0, U' ', 1, 10), UINT64_MAX, nullptr, "18446744073709551615"},
      {Spec(0, U' ', 1, 36), 35, nullptr, "z"},
      {Spec(0, U' ', 1, 2), UINT64_MAX, nullptr,
       "1111111111111111111111111111111111111111111111111111111111111111"},
  };
  for (const IntegerCase& c : cases) {
    const size_t prefix_length = c.prefix ? strlen(c.prefix) : 0;
    detail::SmallString small;
    WriteInteger(small, c.spec, c.value, static_cast<uint64_t>(c.spec.base), c.prefix,
                 prefix_length);
    EXPECT_EQ(small.view(), c.expected);
    if (c.prefix == nullptr) {
      string8_t framework;
      WriteInteger(framework, c.spec, c.value);
      EXPECT_EQ(framework.view(), c.expected);
    }
  }
}

TEST(WriteIntegerTest, Utf16FormPadsWithTheFillBelow0x10000) {
  string16_t type_id(u"0x");
  WriteInteger(type_id, Spec(0, U' ', 1, 16), 0x6705576c, 16, nullptr, 0);
  EXPECT_EQ(type_id.view(), u"0x6705576c");

  string16_t padded;
  WriteInteger(padded, Spec(6, U'\u00e9', 0, 8, true), 8, 8, nullptr, 0);
  EXPECT_EQ(padded.view(), u"0\u00e9\u00e9\u00e910");

  string16_t unpadded;
  WriteInteger(unpadded, Spec(6, U'\U00010000', 1, 16), 0xab, 16, u"-", 1);
  EXPECT_EQ(unpadded.view(), u"-ab");
}

TEST(WriteIntegerTest, UnsupportedBaseThrowsAndWritesNothing) {
  for (uint64_t base : {uint64_t{0}, uint64_t{1}, uint64_t{37}, UINT64_MAX}) {
    detail::SmallString small;
    EXPECT_THROW(WriteInteger(small, FormatSpec(), 12, base, nullptr, 0), std::invalid_argument);
    EXPECT_TRUE(small.empty());
  }
  string8_t framework("x");
  FormatSpec negative;
  negative.base = -16;
  EXPECT_THROW(WriteInteger(framework, negative, 12), std::invalid_argument);
  EXPECT_EQ(framework.view(), "x");
}

TEST(WriteFormattedTest, FailedGrowthLeavesTheFrameworkStringAsItWas) {
  fake_host::FakeAllocator allocator;
  {
    string8_t target("0123456789", abi_v1_allocator(&allocator));
    allocator.FailAllocNumber(1);
    EXPECT_THROW(WriteFormatted(target, Spec(20, U'*', 1), "abc", 3, "0x", 2), std::bad_alloc);
    EXPECT_EQ(target.view(), "0123456789");
    WriteFormatted(target, Spec(20, U'*', 1), "abc", 3, "0x", 2);
    EXPECT_EQ(target.view(), "0123456789***************0xabc");
  }
  EXPECT_EQ(allocator.LiveBlocks(), 0u);
  EXPECT_EQ(allocator.BadFrees(), 0u);
}

TEST(WriteCStringTest, PrecisionAndNullPointer) {
  struct {
    FormatSpec spec;
    int32_t precision;
    const char* text;
    const char* expected;
  } const cases[] = {
      {Spec(3, U'*', 1), 0, "abc", "***"},  {Spec(3, U'*', -1), -1, nullptr, "***"},
      {Spec(0, U'*', 1), 2, "abc", "ab"},   {Spec(4, U'*', 0), 2, "abc", "**ab"},
      {Spec(0, U'*', 1), 10, "abc", "abc"}, {Spec(5, U'*', -1), -1, "abc", "abc**"},
      {Spec(0, U'*', 1), -1, "", ""},
  };
  for (const auto& c : cases) {
    FormatSpec spec = c.spec;
    spec.precision = c.precision;
    detail::SmallString small;
    WriteCString(small, spec, c.text);
    EXPECT_EQ(small.view(), c.expected);
  }
  // The precision bounds the read: no NUL is needed within it.
  const char unterminated[2] = {'x', 'y'};
  FormatSpec two;
  two.precision = 2;
  detail::SmallString small;
  WriteCString(small, two, unterminated);
  EXPECT_EQ(small.view(), "xy");
}

TEST(FormatVersionQuadTest, JoinsTheProductVersion) {
  ModuleVersionRecord record{};
  string8_t text("v");
  EXPECT_EQ(FormatVersionQuad(text, record), 0);
  EXPECT_EQ(text.view(), "v0.0.0.0");

  record.productVersion[0] = 1;
  record.productVersion[1] = 1;
  record.productVersion[2] = 101;
  record.productVersion[3] = 0;
  record.fileVersion[0] = 9;
  string8_t quad;
  FormatVersionQuad(quad, record);
  EXPECT_EQ(quad.view(), "1.1.101.0");

  for (uint16_t& part : record.productVersion) part = 65535;
  string8_t widest;
  FormatVersionQuad(widest, record);
  EXPECT_EQ(widest.view(), "65535.65535.65535.65535");
}

}  // namespace
}  // namespace format
}  // namespace tova
