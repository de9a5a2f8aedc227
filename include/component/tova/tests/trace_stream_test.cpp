/*
 * Checks the trace stream from the start of a record to its commit, and the writers that format
 * text, numbers and UTF-16 into it. A record is begun with a tracer, a stream is set up over its
 * buffer, writers append and enlarge the buffer through the tracer when needed, and the commit
 * hands over one line. Flags, width and fill live in the stream: a width is used up by the next
 * write, while flags last until changed. Most tests use the fixture's Line, which clears the fake
 * tracer, runs this sequence and returns the text.
 */
#include "tova/trace/trace_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tova/tests/trace_line_fixture.h"

namespace tova {
namespace trace {
namespace {

using fake_host::FakeTracer;

using TraceStreamTest = TraceLineFixture;

TEST_F(TraceStreamTest, BeginRefusesWithoutTracerOrOnAnyNonZeroAnswer) {
  TraceRecord record;
  EXPECT_EQ(BeginTraceRecord(record, nullptr, kLevelError), nullptr);
  struct Case {
    uint32_t maxLevel;
    result_code_t answer;
  };
  // The first case is refused for its level, 200 being below 300. The others show that a positive
  // answer refuses just as an error code does.
  const Case refusals[] = {{200, 0}, {1000, 1}, {1000, static_cast<result_code_t>(0x8000004a)}};
  for (const Case& c : refusals) {
    tracer.SetMaxLevel(c.maxLevel);
    tracer.SetAllocAnswer(c.answer);
    TraceRecord refused;
    EXPECT_EQ(BeginTraceRecord(refused, &tracer, kLevelError), nullptr);
    // A refused record must stay empty, since nothing was handed out that could be committed or
    // returned.
    EXPECT_EQ(refused.buffer, nullptr);
    EXPECT_EQ(refused.tracer, nullptr);
  }
  // All three refusals reached the tracer, the one for the level included; the call with a null
  // tracer had nothing to reach.
  EXPECT_EQ(tracer.AllocCalls(), 3u);
  EXPECT_TRUE(tracer.Lines().empty());
}

TEST_F(TraceStreamTest, InitialStateAndSingleCommit) {
  TraceRecord record;
  ASSERT_NE(BeginTraceRecord(record, &tracer, kLevelDetail), nullptr);
  TraceStream stream;
  InitTraceStream(stream, record);
  EXPECT_EQ(stream.buffer, record.buffer);
  EXPECT_EQ(stream.capacity, 512u);
  EXPECT_EQ(stream.length, 0u);
  EXPECT_EQ(stream.flags, 0x1002u);
  EXPECT_EQ(stream.precision, 6);
  EXPECT_EQ(stream.width, 0u);
  EXPECT_EQ(stream.fill, ' ');
  WriteTraceString(stream, "once");
  CommitTraceRecord(stream);
  // The first commit detaches the stream, so repeated commits and later writes must have no
  // effect. A second hand-over would show up as another line.
  CommitTraceRecord(stream);
  WriteTraceString(stream, "after the commit");  // nothing to write into
  CommitTraceRecord(stream);
  ASSERT_EQ(tracer.Lines().size(), 1u);
  EXPECT_EQ(tracer.Lines()[0].level, 800u);
  EXPECT_EQ(tracer.Lines()[0].text, "once");
}

TEST_F(TraceStreamTest, EnlargementAsksForTwiceTheCapacityOrTheNeededLength) {
  for (auto mode : {FakeTracer::GrowMode::kInPlace, FakeTracer::GrowMode::kMove}) {
    tracer.SetGrowMode(mode);
    std::string text = Line([](TraceStream& s) { WriteTraceString(s, std::string(600, 'a')); });
    EXPECT_EQ(text, std::string(600, 'a'));
    // 600 characters do not fit in 512, and twice the capacity, 1024, is more than the 600 needed.
    EXPECT_EQ(tracer.GrowSizes(), std::vector<size_t>{1024});
    text = Line([](TraceStream& s) {
      WriteTraceString(s, std::string(100, 'b'));
      WriteTraceString(s, std::string(3000, 'c'));
      WriteTraceString(s, std::string(3000, 'd'));
    });
    EXPECT_EQ(text, std::string(100, 'b') + std::string(3000, 'c') + std::string(3000, 'd'));
    // 100 + 3000 = 3100 is more than 1024, so the needed length is asked for. Next 6100 is needed
    // and twice 3100 is 6200, so doubling wins. Line clears the tracer first, so the 1024 from the
    // earlier line is gone.
    EXPECT_EQ(tracer.GrowSizes(), (std::vector<size_t>{3100, 6200}));
  }
}

TEST_F(TraceStreamTest, RefusedEnlargementGivesUpTheTextSoFar) {
  tracer.SetGrowMode(FakeTracer::GrowMode::kRefuse);
  std::string text = Line([](TraceStream& s) {
    WriteTraceString(s, "lost ");
    WriteTraceString(s, std::string(600, 'x'));  // refused: dropped with what came before
    // With the capacity at 0, doubling gives 0, so the next write asks for just its own five
    // characters.
    EXPECT_EQ(s.length, 0u);
    EXPECT_EQ(s.capacity, 0u);
    WriteTraceString(s, "tries");  // asks again for what it needs
  });
  // An empty line is still committed; without one the result would be "<no line>".
  EXPECT_EQ(text, "");
  EXPECT_EQ(tracer.GrowSizes(), (std::vector<size_t>{1024, 5}));
  // A line whose record grows again later keeps the pieces written after the refusal.
  text = Line([this](TraceStream& s) {
    WriteTraceString(s, std::string(600, 'x'));
    tracer.SetGrowMode(FakeTracer::GrowMode::kMove);
    WriteTraceString(s, "kept");
    WriteTraceString(s, "!");
  });
  EXPECT_EQ(text, "kept!");
  // After the refused 1024, "kept" needs 4; "!" then needs 5 and gets twice 4.
  EXPECT_EQ(tracer.GrowSizes(), (std::vector<size_t>{1024, 4, 8}));
}

TEST_F(TraceStreamTest, PaddingFollowsTheAdjustmentAndIsConsumed) {
  struct Case {
    uint32_t adjust;
    const char* expected;
  };
  const Case cases[] = {
      {kFlagLeft, "0x1f****|"}, {kFlagInternal, "0x****1f|"},          {kFlagRight, "****0x1f|"},
      {0, "****0x1f|"},         {kFlagLeft | kFlagRight, "****0x1f|"},
  };
  // Width 8 less four characters leaves four fills. Internal puts them between prefix and digits;
  // no adjustment bit, or two at once, means right.
  for (const Case& c : cases) {
    std::string text = Line([&](TraceStream& s) {
      s.flags = (s.flags & ~kFlagAdjustField) | c.adjust;
      s.width = 8;
      s.fill = '*';
      WritePadded(s, "0x", 2, "1f", 2);
      // Were the width still set, the "|" that follows would be padded too.
      EXPECT_EQ(s.width, 0u);
      WriteTraceString(s, "|");
    });
    EXPECT_EQ(text, c.expected) << c.adjust;
  }
  // A width below the length neither cuts nor pads, and a null string counts as the six characters
  // of "(null)".
  EXPECT_EQ(Line([](TraceStream& s) {
              s.width = 3;
              WriteTraceString(s, "long text");
              s.width = 4;
              WriteTraceString(s, nullptr);
            }),
            "long text(null)");
}

// The octal prefix is added to zero as well, hence "00", while decimal has no prefix to show.
TEST_F(TraceStreamTest, NumbersInTheFlagsBaseWithShowBase) {
  struct Case {
    uint32_t flags;
    uint64_t value;
    const char* expected;
  };
  const Case cases[] = {
      {kFlagHex | kFlagShowBase, 0, "0x0"},
      {kFlagOctal | kFlagShowBase, 0, "00"},
      {kFlagDecimal | kFlagShowBase, 0, "0"},
      {kFlagHex, 0xdeadbeef, "deadbeef"},
      {kFlagOctal | kFlagShowBase, 8, "010"},
      {kFlagHex | kFlagOctal, 255, "255"},  // several base bits: decimal
      {kFlagDecimal, UINT64_MAX, "18446744073709551615"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Line([&](TraceStream& s) {
                s.flags = c.flags;
                WriteTraceUnsigned(s, c.value);
              }),
              c.expected);
  }
}

TEST_F(TraceStreamTest, NumbersInAGivenBase) {
  struct Case {
    uint32_t flags;
    uint8_t base;
    const char* prefix;
    uint64_t value;
    const char* expected;
  };
  // A prefix passed in is written even without the show-base flag and replaces the default one, as
  // "#a" shows. With an empty prefix the flag adds 0x or 0, and nothing for base 2.
  const Case cases[] = {
      {0, 16, "0x", 0, "0x0"},
      {0, 36, "", 255, "ff"},  // above 16 taken as 16
      {kFlagShowBase, 36, "", 255, "0xff"},
      {kFlagShowBase, 8, "", 8, "010"},
      {kFlagShowBase, 2, "", 5, "101"},
      {kFlagShowBase, 16, "#", 10, "#a"},
      {0, 0, "", 42, "42"},  // no usable base: decimal
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Line([&](TraceStream& s) {
                s.flags |= c.flags;
                WriteTraceUnsignedBase(s, c.value, c.base, c.prefix, std::strlen(c.prefix));
              }),
              c.expected);
  }
  EXPECT_EQ(Line([](TraceStream& s) {
              WriteTraceAddress(s, nullptr);
              WriteTraceString(s, " ");
              WriteTraceAddress(s, reinterpret_cast<void*>(0x7f00ab));
            }),
            "0x0 0x7f00ab");
}

TEST_F(TraceStreamTest, SignedBooleansAndDoubles) {
  EXPECT_EQ(Line([](TraceStream& s) {
              WriteTraceSigned(s, int32_t{-1});
              WriteTraceString(s, " ");
              // The lowest value has no positive counterpart in 64 signed bits, so its digits
              // cannot come from a plain negation.
              WriteTraceSigned(s, INT64_MIN);
              WriteTraceString(s, " ");
              s.flags = kFlagHex | kFlagShowBase;
              // Hex shows the bits at the argument's own size: eight digits for a 32-bit -1, not
              // sixteen.
              WriteTraceSigned(s, int32_t{-1});
              WriteTraceString(s, " ");
              s.flags = kFlagDecimal;
              s.width = 4;
              WriteTraceSigned(s, int32_t{-5});
              s.flags |= kFlagInternal;
              // The width must be set again because the previous number used it up. Internal fill
              // goes after the sign: "-  5".
              s.width = 4;
              WriteTraceSigned(s, int32_t{-5});
            }),
            "-1 -9223372036854775808 0xffffffff   -5-  5");
  // Booleans print as 1 and 0, and doubles with the stream's initial precision of six places, so
  // the trailing 4 is rounded away.
  EXPECT_EQ(Line([](TraceStream& s) {
              WriteTraceBool(s, true);
              WriteTraceBool(s, false);
              WriteTraceString(s, " ");
              WriteTraceDouble(s, 0.5);
              WriteTraceString(s, " ");
              WriteTraceDouble(s, -1234.0000004);
            }),
            "10 0.500000 -1234.000000");
}

TEST_F(TraceStreamTest, WideTextBecomesUtf8) {
  struct Case {
    std::u16string text;
    uint64_t width;
    std::string expected;
  };
  // Padding does not count bytes: one two-byte character at width 4 gets three spaces. Lone
  // surrogates become three bytes each, low before high is no pair, and a high one at the end must
  // not look for a partner past it.
  const Case cases[] = {
      {u"\u00e9", 4, "   \xC3\xA9"},
      {std::u16string(1, char16_t(0xD800)), 0, "\xED\xA0\x80"},
      {std::u16string{u'a', char16_t(0xDBFF)}, 0, "a\xED\xAF\xBF"},  // high surrogate last
      {std::u16string{char16_t(0xDC00), char16_t(0xD800)}, 0, "\xED\xB0\x80\xED\xA0\x80"},
      {u"\U0001F600!", 0, "\xF0\x9F\x98\x80!"},
      {u"\u20ac", 0, "\xE2\x82\xAC"},
      {u"", 3, "   "},
  };
  for (const Case& c : cases) {
    // The text sits at the very end of its own allocation, so reading past it is caught.
    std::vector<char16_t> exact(c.text.begin(), c.text.end());
    EXPECT_EQ(Line([&](TraceStream& s) {
                s.width = c.width;
                // An empty vector may return a null data pointer, so the string's own pointer is
                // passed instead.
                WriteTraceWide(s, exact.empty() ? c.text.c_str() : exact.data(), exact.size());
                EXPECT_EQ(s.width, 0u);
              }),
              c.expected);
  }
  // Prefix and text count as three, so width 6 adds three dots although five bytes are written.
  EXPECT_EQ(Line([](TraceStream& s) {
              s.flags |= kFlagInternal;
              s.width = 6;
              s.fill = '.';
              WriteTraceWide(s, "=", 1, u"\u00e9\u00e9", 2);
            }),
            "=...\xC3\xA9\xC3\xA9");
}

// The 400 units would fit in 512 but their 800 bytes do not, so room must be reckoned in UTF-8
// bytes.
TEST_F(TraceStreamTest, LongWideTextGrowsTheRecordOnce) {
  std::u16string text(400, u'\u00e9');  // 800 bytes
  EXPECT_EQ(Line([&](TraceStream& s) { WriteTraceWide(s, text.data(), text.size()); }).size(),
            800u);
  EXPECT_EQ(tracer.GrowSizes(), std::vector<size_t>{1024});
}

}  // namespace
}  // namespace trace
}  // namespace tova
