/*
 * Checks how the text of UTCTime and GeneralizedTime elements becomes a date value counted in
 * 100-nanosecond ticks from 1601-01-01 UTC. Parse wraps a text in an element, runs ParseTime on a
 * value preset to a marker and returns the ticks, so one table can check both results and values
 * left alone. Texts without a zone depend on the process's TZ variable; the tests for them use a
 * fixture that sets it and puts it back. ReadDecimal, which reads fixed-width digit fields, is
 * tested directly at the end.
 */
#include "source/component/ssl/detail/ber_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "source/component/ssl/detail/calendar_time.h"
#include "source/component/ssl/tests/ber_test_support.h"
#include "tova/datetime/time_system_error.h"
#include "tova/rtl/error_handling/exception_result.h"
#include "tova/rtl/result_codes.h"

namespace ostrel {
namespace mardel {
namespace asn1 {
namespace {

using testing::Encoding;
using tova::types::variant_t;

// Marker for a value that a failed parse must not change; no table here expects -7 as a real time.
constexpr int64_t kUntouched = -7;
constexpr int64_t k20240101Noon = 133485840000000000;  // 2024-01-01 12:00:00 UTC

// A UTCTime (tag 23) or GeneralizedTime (tag 24) element holding `text`.
Encoding TimeElement(const std::string& text, bool generalized) {
  std::string bytes(1, generalized ? '\x18' : '\x17');
  // A single length octet holds the short form only, so the text must stay below 128 characters.
  bytes.push_back(static_cast<char>(text.size()));
  return Encoding::FromText(bytes + text);
}

// The element is a named local because the reader points into its buffer. A value that no longer
// holds a date gives 0, which differs from kUntouched and so shows up in the tests of failed
// parses.
result_code_t Parse(const std::string& text, bool generalized, int64_t& ticks) {
  const Encoding element = TimeElement(text, generalized);
  variant_t value;
  value.set_datetime(tova::datetime_t{kUntouched});
  const result_code_t rc = ParseTime(element.FirstElement(), generalized, value);
  ticks = value.get_if_datetime() != nullptr ? value.get_if_datetime()->value : 0;
  return rc;
}

struct TimeCase {
  const char* text;
  bool generalized;
  result_code_t rc;
  int64_t ticks;
};

// Two-digit years turn at 50: 49 is 2049 and 50 is 1950. An offset is subtracted to reach UTC, so
// 12:00 at +0130 is 10:30 UTC, 5400 s or 54000000000 ticks less than noon. Fractions stop at six
// digits: .123456789 keeps 123456 microseconds, times 10 ticks each, which is 1234560.
TEST(BerTimeTest, UtcAndOffsetTimes) {
  const TimeCase cases[] = {
      {"491231235959Z", false, tova::sOk, 141690815990000000},
      {"500101000000Z", false, tova::sOk, 110133216000000000},
      {"700101000000Z", false, tova::sOk, 116444736000000000},
      {"20240229120000Z", true, tova::sOk, 133536816000000000},
      {"20240101120000+0130", true, tova::sOk, 133485786000000000},
      {"20240101120000-0030", true, tova::sOk, 133485858000000000},
      {"16010101000000Z", true, tova::sOk, 0},
      // Seconds may be left out before a zone.
      {"2401011200Z", false, tova::sOk, k20240101Noon},
      {"2401011200+0100", false, tova::sOk, k20240101Noon - 36000000000},
      // Fractions: milliseconds and microseconds, further digits skipped.
      {"20240101120000.5Z", true, tova::sOk, k20240101Noon + 5000000},
      {"20240101120000.1234Z", true, tova::sOk, k20240101Noon + 1234000},
      {"20240101120000.123456789Z", true, tova::sOk, k20240101Noon + 1234560},
      {"20240101120000.Z", true, tova::sOk, k20240101Noon},
      {"20240101120000.5-0100", true, tova::sOk, k20240101Noon + 36000000000 + 5000000},
      // Characters after a zone are ignored.
      {"240101120000Zjunk", false, tova::sOk, k20240101Noon},
      {"240101120000+0000x", false, tova::sOk, k20240101Noon},
  };
  for (const TimeCase& c : cases) {
    int64_t ticks = 0;
    ASSERT_EQ(Parse(c.text, c.generalized, ticks), c.rc) << c.text;
    EXPECT_EQ(ticks, c.ticks) << c.text;
  }
}

// Text that runs out gives eBufferTooSmall, and a wrong character or a month of 00 gives
// eInvalidArgument. The length is checked before the digits: in "2024010112Z" the minutes need two
// characters and only "Z" is left, so the text counts as too short. Seconds may be missing only
// when a zone follows, which is why "2401011200" fails.
TEST(BerTimeTest, MalformedTextsLeaveTheValue) {
  const TimeCase cases[] = {
      {"", false, tova::eBufferTooSmall, 0},
      {"2401011200", false, tova::eBufferTooSmall, 0},
      {"24010112", false, tova::eBufferTooSmall, 0},
      {"240101120", false, tova::eBufferTooSmall, 0},
      {"24010112000", false, tova::eBufferTooSmall, 0},
      {"240101120000+01", false, tova::eBufferTooSmall, 0},
      {"2401011200-", false, tova::eBufferTooSmall, 0},
      {"20240101120000.", true, tova::eBufferTooSmall, 0},
      {"2024010112Z", true, tova::eBufferTooSmall, 0},
      {"240001120000Z", false, tova::eInvalidArgument, 0},
      {"20240001120000Z", true, tova::eInvalidArgument, 0},
      {"24a101120000Z", false, tova::eInvalidArgument, 0},
      {"2401011200a0Z", false, tova::eInvalidArgument, 0},
      {"240101120000+01x0", false, tova::eInvalidArgument, 0},
      {"20240101120000.5x", true, tova::eInvalidArgument, 0},
      {"20240101120000.x", true, tova::eInvalidArgument, 0},
      {"2024-01-01T12:00:00Z", true, tova::eInvalidArgument, 0},
  };
  for (const TimeCase& c : cases) {
    int64_t ticks = 0;
    EXPECT_EQ(Parse(c.text, c.generalized, ticks), c.rc) << c.text;
    EXPECT_EQ(ticks, kUntouched) << c.text;
  }
}

// Fields above their range carry over instead of failing: month 13 of 2024 is January 2025, and
// minute 60 is the next hour. Comparing two parsed texts keeps tick constants out of the table.
TEST(BerTimeTest, OutOfRangeFieldsFlowIntoTheDayCount) {
  const std::pair<const char*, const char*> same[] = {
      {"241301000000Z", "250101000000Z"}, {"240132000000Z", "240201000000Z"},
      {"240101240000Z", "240102000000Z"}, {"240101006000Z", "240101010000Z"},
      {"240101000060Z", "240101000100Z"},
  };
  for (const auto& pair : same) {
    int64_t first = 0;
    int64_t second = 0;
    ASSERT_EQ(Parse(pair.first, false, first), tova::sOk) << pair.first;
    ASSERT_EQ(Parse(pair.second, false, second), tova::sOk) << pair.second;
    EXPECT_EQ(first, second) << pair.first;
  }
}

// These dates lie before tick 0 and end in an exception, not a result code. The message shows the
// fields as written, before the offset is applied: the +0100 case reports 23:59:59 although that
// is 22:59:59 UTC.
TEST(BerTimeTest, YearsBefore1601Throw) {
  const std::pair<const char*, const char16_t*> cases[] = {
      {"15000101000000Z",
       u"Cannot convert time to calendar representation 1500-01-01 00:00:00.000"},
      {"16001231235959+0100",
       u"Cannot convert time to calendar representation 1600-12-31 23:59:59.000"},
      {"00000101000000Z",
       u"Cannot convert time to calendar representation 0000-01-01 00:00:00.000"},
  };
  for (const auto& c : cases) {
    const Encoding element = TimeElement(c.first, true);
    variant_t value;
    try {
      ParseTime(element.FirstElement(), true, value);
      // Reached only if no exception came; without it a silent return would pass the checks in the
      // handler by skipping them.
      ADD_FAILURE() << c.first << " did not throw";
    } catch (const tova::datetime::TimeSystemError& e) {
      EXPECT_EQ(e.description().view(), c.second) << c.first;
      EXPECT_EQ(tova::GetExceptionResult(e), tova::eInvalidArgument);
      EXPECT_STREQ(e.location().file, "include/component/tova/system/datetime/posix/datetime");
    }
    // The exception must leave the value as it was, which here is empty.
    EXPECT_EQ(value.kind(), tova::types::kVariantEmpty);
  }
}

// Sets the process's time zone for one test and restores it.
class LocalTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("TZ");
    m_hadZone = old != nullptr;
    // Copied, because a later setenv may invalidate the pointer that getenv returned.
    if (m_hadZone) m_oldZone = old;
  }
  void TearDown() override {
    if (m_hadZone) {
      setenv("TZ", m_oldZone.c_str(), 1);
    } else {
      // A variable that was absent has to be removed again, or later tests would run in this
      // test's zone.
      unsetenv("TZ");
    }
    // The C library caches the zone, so it has to be told to read TZ again after each change.
    tzset();
  }
  // The change holds for the whole process, so code on other threads would see it as well.
  static void UseZone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }

 private:
  bool m_hadZone = false;
  std::string m_oldZone;
};

TEST_F(LocalTimeTest, TimesWithoutZoneAreLocal) {
  // POSIX counts TZ offsets westwards, so the 5 is added to local time to get UTC: noon becomes
  // 17:00, 180000000000 ticks later.
  UseZone("EST5");  // five hours behind UTC, no daylight saving
  const int64_t fiveHours = 5 * 3600 * tova::datetime::kTicksPerSecond;
  const TimeCase cases[] = {
      {"20240101120000", true, tova::sOk, k20240101Noon + fiveHours},
      {"240101120000", false, tova::sOk, k20240101Noon + fiveHours},
      {"20240101120000.25", true, tova::sOk, k20240101Noon + fiveHours + 2500000},
      // Anything but a zone, "." or the end after the seconds: local, the rest ignored.
      {"20240101120000x+0100", true, tova::sOk, k20240101Noon + fiveHours},
  };
  for (const TimeCase& c : cases) {
    int64_t ticks = 0;
    ASSERT_EQ(Parse(c.text, c.generalized, ticks), c.rc) << c.text;
    EXPECT_EQ(ticks, c.ticks) << c.text;
  }
}

// This local time is -1 as a time_t, the same number mktime returns on failure, so a plain test
// for -1 would reject a valid time.
TEST_F(LocalTimeTest, OneSecondBeforeTheEpochIsATime) {
  UseZone("UTC0");
  int64_t ticks = 0;
  ASSERT_EQ(Parse("19691231235959", true, ticks), tova::sOk);
  EXPECT_EQ(ticks, tova::datetime::kUnixEpoch - tova::datetime::kTicksPerSecond);
}

// The cursor moves and the number is written only on success; on failure both keep their values,
// 99 and the full text. A count of 0 succeeds and writes 0, leading zeros are allowed and a sign
// is not a digit.
TEST(ReadDecimalTest, ReadsExactlyTheDigitsAsked) {
  const struct {
    const char* text;
    size_t count;
    result_code_t rc;
    uint32_t number;
    size_t left;
  } cases[] = {
      {"123", 2, tova::sOk, 12, 1},
      {"0042", 4, tova::sOk, 42, 0},
      {"", 0, tova::sOk, 0, 0},
      {"1", 2, tova::eBufferTooSmall, 99, 1},
      {"1a", 2, tova::eInvalidArgument, 99, 2},
      {"-1", 2, tova::eInvalidArgument, 99, 2},
  };
  for (const auto& c : cases) {
    std::string_view cursor(c.text);
    uint32_t number = 99;
    EXPECT_EQ(ReadDecimal(cursor, c.count, number), c.rc) << c.text;
    EXPECT_EQ(number, c.number) << c.text;
    EXPECT_EQ(cursor.size(), c.left) << c.text;
  }
}

}  // namespace
}  // namespace asn1
}  // namespace mardel
}  // namespace ostrel
