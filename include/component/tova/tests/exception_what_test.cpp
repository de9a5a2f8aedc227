#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "testing/fake_host/fake_allocator.h"
#include "tova/rtl/basic_string.h"
#include "tova/rtl/error_handling/check_exceptions.h"
#include "tova/rtl/error_handling/describe_exception.h"
#include "tova/rtl/error_handling/exception.h"
#include "tova/rtl/error_handling/properties.h"
#include "tova/rtl/error_handling/property_writer.h"
#include "tova/rtl/error_handling/result_code_exception.h"
#include "tova/rtl/result_codes.h"
#include "tova/rtl/type_descriptor.h"
#include "tova/rtl/utf16_conversion.h"

namespace tova {
namespace {

// Switches LC_CTYPE for one test and back.
class CtypeLocale {
 public:
  explicit CtypeLocale(const char* name) : m_old(std::setlocale(LC_CTYPE, nullptr)) {
    m_ok = std::setlocale(LC_CTYPE, name) != nullptr;
  }
  ~CtypeLocale() { std::setlocale(LC_CTYPE, m_old.c_str()); }
  bool ok() const { return m_ok; }

 private:
  std::string m_old;
  bool m_ok = false;
};

std::string Narrow(const string16_t& text) {
  std::string out;
  for (char16_t unit : text) out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
  return out;
}

detail::ModuleRecord Module(const char* first, const char* second, uint64_t base, uint64_t size) {
  detail::ModuleRecord module;
  module.first = string8_t(first);
  module.second = string8_t(second);
  module.base = base;
  module.size = size;
  return module;
}

// A record under `key` holding a leaf value of `kind` built by the caller into `block`.
void AddLeaf(tova::exception& e, const char* key, detail::PropertyKind kind, uint64_t size,
             void* block) {
  detail::PropertyRecord& record = e.context().properties.emplace_back(key, 0u);
  const uint8_t types[2] = {static_cast<uint8_t>(detail::TypeCode::Leaf),
                            static_cast<uint8_t>(kind)};
  const uint8_t flags = kind == detail::PropertyKind::String16 ? 0x00 : 0x1E;
  record.value.descriptor = detail::MakeInlineCursor(nullptr, size, flags, types, 2);
  record.value.value = block;
  record.value.kind = static_cast<uint32_t>(kind);
}

void AddUInt64(tova::exception& e, const char* key, uint64_t value) {
  void* block = std::malloc(sizeof(value));
  std::memcpy(block, &value, sizeof(value));
  AddLeaf(e, key, detail::PropertyKind::UInt64, sizeof(value), block);
}

void AddWide(tova::exception& e, const char* key, const char16_t* value) {
  void* block = std::malloc(sizeof(string16_t));
  new (block) string16_t(value);
  AddLeaf(e, key, detail::PropertyKind::String16, sizeof(string16_t), block);
}

TEST(ExceptionWhatTest, WorkedExample) {
  tova::exception e(source_location{"loader_impl", 313}, "Can't open database file");
  detail::PropertyList& properties = e.context().properties;
  detail::SetInt32Property(properties, "tova.result", eFileNotFound, 0x2b193a6f);
  const uint32_t two = 2;
  detail::SetProperty(properties, "os.result", two, 0);
  e.context().callStack.push_back(0x7f3a1b2c4d5e);
  e.context().callStack.push_back(0x7f3a0c1d2e3f);
  e.context().modules.push_back(Module("alpha", "beta", 0x7f3a1b2b3c00, 0xfe000));
  EXPECT_STREQ(e.what(),
               "loader_impl(313): Can't open database file. Properties:\n"
               "tova.result=0x80010102\n"
               "os.result=0x00000002\n"
               "Call stack:\n"
               " 0# alpha!beta!1115e\n"
               " 1# 7f3a0c1d2e3f\n");
}

TEST(ExceptionWhatTest, HeadLineForms) {
  struct Case {
    const char* file;
    int32_t line;
    const char* message;
    const char* expected;
  };
  const Case cases[] = {
      {"f.cpp", 12, "Broken", "f.cpp(12): Broken. Call stack:\n"},
      {"f.cpp", 0, "", "f.cpp(0): . Call stack:\n"},
      {nullptr, 7, "No file", "(7): No file. Call stack:\n"},
      {"f", -5, "m", "f(-5): m. Call stack:\n"},
      {"f", INT32_MIN, "m", "f(-2147483648): m. Call stack:\n"},
      {"f", INT32_MAX, "m", "f(2147483647): m. Call stack:\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    const tova::exception e(source_location{c.file, c.line}, c.message);
    EXPECT_STREQ(e.what(), c.expected);
  }
}

TEST(ExceptionWhatTest, FramesAgainstModules) {
  tova::exception e(source_location{"f", 1}, "m");
  detail::exception_context& context = e.context();
  context.modules.push_back(Module("a", "one", 0x1000, 0x100));
  context.modules.push_back(Module("b", "two", 0x2000, 0x10));
  context.modules.push_back(Module("c", "three", 0x3000, 0));
  const uint64_t frames[] = {
      0x1000,  // base: offset 0
      0x10ff,  // last byte of a
      0x1100,  // base + size: outside a (the module is [base, base + size))
      0x2008,  //
      0x0,     // below every module
      0x3000,  // in a module of size 0: outside
      0x4000,  // above every module
      0x1,    0x2, 0x3, 0x2000, 0x1fff,
  };
  for (uint64_t address : frames) context.callStack.push_back(address);
  EXPECT_STREQ(e.what(),
               "f(1): m. Call stack:\n"
               " 0# a!one!0\n"
               " 1# a!one!ff\n"
               " 2# 1100\n"
               " 3# b!two!8\n"
               " 4# 0\n"
               " 5# 3000\n"
               " 6# 4000\n"
               " 7# 1\n"
               " 8# 2\n"
               " 9# 3\n"
               "10# b!two!0\n"
               "11# 1fff\n");
}

TEST(ExceptionWhatTest, PropertyValueForms) {
  CtypeLocale locale("C");
  tova::exception e(source_location{"f", 1}, "m");
  detail::PropertyList& properties = e.context().properties;
  detail::SetInt32Property(properties, "zero", 0, 1);
  detail::SetInt32Property(properties, "negative", -1, 1);
  detail::SetStringProperty(properties, "tova.version", string8_t("1.2.x.4"), 0xe6979d2f);
  properties.emplace_back("empty", 0u);
  AddUInt64(e, "wide64", 1);
  // The third unit has no one-byte form in the C locale: the value ends there.
  AddWide(e, "text16", u"ab\u00e9cd");
  EXPECT_STREQ(e.what(),
               "f(1): m. Properties:\n"
               "zero=0x00000000\n"
               "negative=0xffffffff\n"
               "tova.version=1.2.x.4\n"
               "empty=<typeid=0>\n"
               "wide64=0x0000000000000001\n"
               "text16=ab\n"
               "Call stack:\n");
}

TEST(ExceptionWhatTest, WriterSpecificationCutsAndPads) {
  CtypeLocale locale("C");
  tova::exception e(source_location{"f", 1}, "m");
  detail::PropertyList& properties = e.context().properties;
  detail::SetStringProperty(properties, "key", string8_t("value"), 0);
  AddWide(e, "wide", u"xyz");
  format::FormatSpec spec;
  spec.precision = 2;
  spec.width = 4;
  spec.fill = U'.';
  spec.align = -1;
  detail::SmallString out;
  format::WritePropertyList(out, spec, properties);
  // Key and "=" pass through the field settings as well; the UTF-16 value pads after itself.
  EXPECT_EQ(out.view(), "\nke..=...va..\nwi..=...xy..");
}

TEST(ExceptionWhatTest, TextIsBuiltOnceAndShared) {
  tova::exception e(source_location{"f", 1}, "m");
  const char* first = e.what();
  const tova::exception copy(e);
  detail::SetInt32Property(e.context().properties, "late", 1, 1);
  EXPECT_EQ(copy.what(), first);
  EXPECT_STREQ(first, "f(1): m. Call stack:\n");
  // The stored property is untouched by writing it.
  EXPECT_EQ(e.context().properties.size(), 1u);
}

TEST(ExceptionWhatTest, FailedBuildGivesTheMessageAndIsRetried) {
  fake_host::FakeAllocator allocator;
  {
    tova::exception e(source_location{"f", 1}, "Bare message");
    // A heap text on the host allocator: writing it needs a copy through that allocator.
    detail::SetStringProperty(e.context().properties, "path",
                              string8_t("/var/lib/product/bases/main.db", &allocator), 0);
    allocator.FailAllocNumber(1);
    EXPECT_STREQ(e.what(), "Bare message");
    EXPECT_STREQ(e.what(),
                 "f(1): Bare message. Properties:\npath=/var/lib/product/bases/main.db\n"
                 "Call stack:\n");
  }
  EXPECT_EQ(allocator.LiveBlocks(), 0u);
  EXPECT_EQ(allocator.RefCount(), 0);
}

TEST(ExceptionWhatTest, WithoutContext) {
  const CheckFailedException e(source_location{"f", 1}, string16_t(u"x"));
  EXPECT_STREQ(e.what(), "Unknown exception");
  EXPECT_EQ(e.existing_context(), nullptr);
}

TEST(ExceptionDescriptionTest, ResultCodeForms) {
  struct Case {
    const char16_t* description;
    result_code_t code;
    const char* expected;
  };
  const Case cases[] = {
      {u"Can't open database file", eFileNotFound,
       "Can't open database file: 0x80010102 (File not found)"},
      {u"", eFileNotFound, "0x80010102 (File not found)"},
      {u"", static_cast<result_code_t>(0x80060003u), "0x80060003 (Unknown result code)"},
      {u"ok", sFalse, "ok: 0x00000001 (False)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    const CheckResultFailedException e(source_location{"f", 1}, c.code, string16_t(c.description));
    const Exception& base = e;
    EXPECT_EQ(Narrow(base.GetDescription()), c.expected);
  }
}

TEST(ExceptionDescriptionTest, PlainFormCopiesOnTheSameAllocator) {
  const CheckFailedException e(source_location{"f", 1}, string16_t(u"a longer description"));
  const string16_t description = e.GetDescription();
  EXPECT_EQ(Narrow(description), "a longer description");
  EXPECT_NE(description.data(), e.description().data());
  EXPECT_EQ(description.allocator(), e.description().allocator());
}

TEST(ExceptionDescriptionTest, WithLocation) {
  struct Case {
    const char* file;
    int32_t line;
    const char* expected;
  };
  const Case cases[] = {
      {"dir/file.cpp", 42, "Bad thing: 0x80000069 (Bases corrupted). At dir/file.cpp(42) "},
      {nullptr, -1, "Bad thing: 0x80000069 (Bases corrupted). At (-1) "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    const CheckResultFailedException e(source_location{c.file, c.line}, eBasesCorrupted,
                                       string16_t(u"Bad thing"));
    const string16_t text = DescribeExceptionWide(e);
    EXPECT_EQ(Narrow(text), c.expected);
    EXPECT_FALSE(text.allocator());
  }
  const CheckFailedException plain(source_location{"f", 3}, string16_t());
  EXPECT_EQ(Narrow(DescribeExceptionWide(plain)), ". At f(3) ");
}

TEST(ExceptionDescriptionTest, OutOfMemoryGivesAnEmptyText) {
  fake_host::FakeAllocator allocator;
  {
    const CheckFailedException e(source_location{"f", 1},
                                 string16_t(u"a description on the heap", &allocator));
    allocator.FailAllocNumber(1);
    EXPECT_TRUE(DescribeExceptionWide(e).empty());
    EXPECT_EQ(Narrow(DescribeExceptionWide(e)), "a description on the heap. At f(1) ");
  }
  EXPECT_EQ(allocator.LiveBlocks(), 0u);
  EXPECT_EQ(allocator.RefCount(), 0);
}

TEST(ExceptionDescriptionTest, UndecodableFileNameThrowsBadCast) {
  CtypeLocale locale("C.UTF-8");
  if (!locale.ok()) GTEST_SKIP() << "no C.UTF-8 locale";
  const CheckFailedException e(source_location{"bad\xff.cpp", 3}, string16_t(u"x"));
  EXPECT_THROW(DescribeExceptionWide(e), std::bad_cast);
}

}  // namespace
}  // namespace tova
