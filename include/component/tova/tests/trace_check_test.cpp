/*
 * Checks the text of failed-check trace lines: source, line number, expression, condition and
 * result. Lines are built in two ways, piece by piece on a stream and through single calls that
 * begin, fill and commit a record, and both must give the same text. The fixture supplies a fake
 * tracer that keeps committed lines and verifies after each test that no record is left open.
 */
#include "tova/trace/trace_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tova/tests/trace_line_fixture.h"

namespace tova {
namespace trace {
namespace {

using TraceCheckTest = TraceLineFixture;

// Shared by the piecewise and the one-call test, so both are held to the same line.
constexpr CheckLocation kServiceCheck = {"source/component/service/anti_phishing_service_impl", 745,
                                         "tova::QueryInterface(next, instance)",
                                         "TOVA_SUCCEEDED(_result)"};
constexpr char kServiceLine[] =
    "source/component/service/anti_phishing_service_impl:745(tova::QueryInterface(next, "
    "instance)),(TOVA_SUCCEEDED(_result)) failed: result = 0x80000043 (Not implemented)";

TEST_F(TraceCheckTest, FailedCheckLineByTheWriters) {
  std::string text = Line([](TraceStream& s) {
    WriteCheckFailedHeader(s, kServiceCheck);
    WriteTraceString(s, "result = ");
    WriteTraceResult(s, ResultFormatter{eNotImplemented, &GetResultName});
  });
  EXPECT_EQ(text, kServiceLine);
  ASSERT_EQ(tracer.Lines().size(), 1u);
  // 300 is the level of kLevelError, which the fixture uses to begin the record.
  EXPECT_EQ(tracer.Lines()[0].level, 300u);
}

TEST_F(TraceCheckTest, FailedCheckLinesInOneCall) {
  TraceCheckResultFailed(&tracer, kServiceCheck, eNotImplemented);
  TraceCheckResultFailed(&tracer, kServiceCheck, eNotImplemented, "; while starting");
  TraceCheckFailed(&tracer, CheckLocation{"f.cpp", 7, "ok", "bool"}, " (cache)");
  // This call and the one after the level drops to 200 add nothing, since the line's level is 300;
  // five calls therefore leave three texts.
  TraceCheckFailed(nullptr, kServiceCheck);
  tracer.SetMaxLevel(200);
  TraceCheckFailed(&tracer, kServiceCheck);
  EXPECT_EQ(tracer.Texts(),
            (std::vector<std::string>{kServiceLine, std::string(kServiceLine) + "; while starting",
                                      "f.cpp:7(ok),(bool) failed: result = false (cache)"}));
}

// Null texts print as "(null)". The line number is signed in decimal but taken as 32 unsigned bits
// in hex, so -1 becomes 0xffffffff.
TEST_F(TraceCheckTest, HeaderWithMissingTextsAndLinesInEachBase) {
  struct Case {
    uint32_t flags;
    int32_t line;
    const char* expected;
  };
  const Case cases[] = {
      {kFlagDecimal, -1, "(null):-1((null)),((null)) failed: "},
      {kFlagHex | kFlagShowBase, -1, "(null):0xffffffff((null)),((null)) failed: "},
      {kFlagOctal | kFlagShowBase, 8, "(null):010((null)),((null)) failed: "},
      {kFlagDecimal | kFlagShowBase, 0, "(null):0((null)),((null)) failed: "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Line([&](TraceStream& s) {
                // Replaces the initial flags outright; otherwise the decimal bit would stay set
                // beside the hex or octal one.
                s.flags = c.flags;
                WriteCheckFailedHeader(s, CheckLocation{nullptr, c.line, nullptr, nullptr});
              }),
              c.expected);
  }
}

// A null naming function and an empty name both leave out the parentheses.
TEST_F(TraceCheckTest, ResultIsAlwaysEightDigitsWithItsNameWhenThereIsOne) {
  struct Case {
    result_code_t code;
    ResultNameFunction naming;
    const char* expected;
  };
  const Case cases[] = {
      {sOk, &GetResultName, "0x00000000 (No error)"},
      {eInterfaceNotSupported, &GetResultName, "0x80000001 (Interface not supported)"},
      {eNotImplemented, nullptr, "0x80000043"},
      {0x1f, [](result_code_t) { return basic_string_view(); }, "0x0000001f"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Line([&](TraceStream& s) {
                WriteTraceResult(s, ResultFormatter{c.code, c.naming});
              }),
              c.expected);
  }
  // A pending width pads the "0x" alone.
  EXPECT_EQ(Line([](TraceStream& s) {
              // Width 4 less the two characters of "0x" gives two dots, and the eight digits
              // follow unpadded.
              s.width = 4;
              s.fill = '.';
              WriteTraceResult(s, sFalse);
            }),
            "..0x00000001 (False)");
}

}  // namespace
}  // namespace trace
}  // namespace tova
