/*
 * Checks which result code GetExceptionResult derives from the properties an exception carries.
 * The table tests write properties straight into the context of a fresh exception and compare the
 * code; the last test uses the codes that the exception classes store themselves. The sources are
 * ranked: tova.result, then os.result, then os.module_result, and eExceptionHasNoResultCode when
 * none of them applies. A property counts only if its stored kind is the expected one, otherwise
 * the search moves on to the next source.
 */
#include "tova/rtl/error_handling/exception_result.h"

#include <gtest/gtest.h>

#include "tova/rtl/error_handling/check_exceptions.h"
#include "tova/rtl/error_handling/get_interface_exception.h"
#include "tova/rtl/error_handling/properties.h"
#include "tova/rtl/result_codes.h"

namespace {

using tova::result_code_t;
using tova::string8_t;

constexpr tova::source_location kHere{"exception_result", 1};

// Errors up to 65534 without a code of their own become 0x80060000 plus the error: 76 is 0x4c and
// gives 0x8006004c. 65535 gives eSymbolNotFound, and from 65536 on the error no longer fits the
// low 16 bits, so the unspecified code is returned.
TEST(ExceptionResultTest, OsResultFollowsTheErrnoTable) {
  struct Row {
    uint32_t error;
    result_code_t expected;
  } const rows[] = {
      {0, tova::sOk},
      {1, tova::eAccessDenied},
      {2, tova::eFileNotFound},
      {3, static_cast<result_code_t>(0x80060003u)},
      {12, tova::eOutOfMemory},
      {40, tova::eInvalidState},
      {75, tova::eBufferTooSmall},
      {76, static_cast<result_code_t>(0x8006004cu)},
      {65534, static_cast<result_code_t>(0x8006fffeu)},
      {65535, tova::eSymbolNotFound},
      {65536, tova::eUnspecifiedPlatformError},
      {0x7fffffff, tova::eUnspecifiedPlatformError},
      {0x80000000u, tova::eUnspecifiedPlatformError},
      {0xffffffffu, tova::eUnspecifiedPlatformError},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.error);
    tova::exception e(kHere, "os");
    tova::detail::SetProperty(e.context().properties, "os.result", row.error, 0x1);
    EXPECT_EQ(tova::GetExceptionResult(e), row.expected);
  }
}

// A text means a missing symbol only if it starts with "undefined symbol:", with matching case and
// the colon included. The one-letter row is shorter than that prefix, so the comparison has to
// respect the length of the text.
TEST(ExceptionResultTest, ModuleResultTextDecidesWhenNothingElseDoes) {
  struct Row {
    const char* text;
    result_code_t expected;
  } const rows[] = {
      {"", tova::sOk},
      {"undefined symbol:", tova::eSymbolNotFound},
      {"undefined symbol: tovaGetObjectFactory", tova::eSymbolNotFound},
      {"undefined symbol", tova::eUnspecifiedPlatformError},
      {"Undefined symbol: x", tova::eUnspecifiedPlatformError},
      {"libx.so: cannot open shared object file", tova::eUnspecifiedPlatformError},
      {"u", tova::eUnspecifiedPlatformError},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    tova::exception e(kHere, "loader");
    tova::detail::SetStringProperty(e.context().properties, "os.module_result", string8_t(row.text),
                                    0x2);
    EXPECT_EQ(tova::GetExceptionResult(e), row.expected);
    EXPECT_EQ(tova::detail::ModuleResultToResult(e), row.expected);
  }
}

// Success codes end the search like failures do: a stored sFalse or sOk is the answer, not a
// reason to look further.
TEST(ExceptionResultTest, RulesApplyInOrderAndSkipPropertiesOfTheWrongKind) {
  using tova::detail::PropertyList;
  using Setup = void (*)(PropertyList&);
  struct Row {
    const char* name;
    Setup setup;
    result_code_t expected;
  } const rows[] = {
      {"no properties", [](PropertyList&) {}, tova::eExceptionHasNoResultCode},
      {"only tova.iid",
       [](PropertyList& l) { tova::detail::SetProperty(l, "tova.iid", 5u, 0x7b884055); },
       tova::eExceptionHasNoResultCode},
      {"tova.result before os.result",
       [](PropertyList& l) {
         // os.result is stored first, so tova.result wins by rank and not by its place in the
         // list.
         tova::detail::SetProperty(l, "os.result", 2u, 0x1);
         tova::detail::SetResultProperty(l, tova::eNotFound);
       },
       tova::eNotFound},
      {"tova.result of kind 21 is ignored",
       [](PropertyList& l) {
         // An unsigned value is stored as kind 21, whereas SetResultProperty stores kind 20. The
         // right key alone isn't enough, so os.result 2 decides.
         tova::detail::SetProperty(l, "tova.result", 0x80000046u, 0x2b193a6f);
         tova::detail::SetProperty(l, "os.result", 2u, 0x1);
       },
       tova::eFileNotFound},
      {"os.result of kind 20 is ignored",
       [](PropertyList& l) {
         tova::detail::SetInt32Property(l, "os.result", 2, 0x1);
         tova::detail::SetStringProperty(l, "os.module_result", string8_t("undefined symbol:x"),
                                         0x2);
       },
       tova::eSymbolNotFound},
      {"os.module_result of kind 21 is ignored",
       [](PropertyList& l) { tova::detail::SetProperty(l, "os.module_result", 0u, 0x2); },
       tova::eExceptionHasNoResultCode},
      {"tova.result sFalse is returned as it is",
       [](PropertyList& l) { tova::detail::SetResultProperty(l, tova::sFalse); }, tova::sFalse},
      {"tova.result sOk is returned as it is",
       [](PropertyList& l) { tova::detail::SetResultProperty(l, tova::sOk); }, tova::sOk},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    tova::exception e(kHere, "rules");
    row.setup(e.context().properties);
    EXPECT_EQ(tova::GetExceptionResult(e), row.expected);
  }
}

TEST(ExceptionResultTest, ThrownClassesGiveTheirCarriedCode) {
  EXPECT_EQ(tova::GetExceptionResult(tova::GetInterfaceException(kHere, 1, 0, tova::eNotFound)),
            tova::eNotFound);
  // This class stores no code and makes no context, so the lookup has to cope with an exception
  // that has neither.
  EXPECT_EQ(tova::GetExceptionResult(tova::CheckFailedException(kHere)),
            tova::eExceptionHasNoResultCode);
  EXPECT_EQ(tova::GetExceptionResult(tova::CheckResultFailedException(kHere, "Expression failed",
                                                                      tova::eNotImplemented)),
            tova::eNotImplemented);
}

}  // namespace
