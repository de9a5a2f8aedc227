/*
 * Turns broken-down calendar fields into signed counts of 100-ns ticks from the Unix epoch. The
 * UTC path is plain day-number arithmetic, while the local path leaves the time zone to mktime.
 * Both report a time they cannot convert through one helper, which throws with the fields written
 * out.
 */
#include "source/component/ssl/detail/calendar_time.h"

#include <cstdio>

#include "tova/datetime/datetime.h"
#include "tova/datetime/time_system_error.h"
#include "tova/rtl/basic_string.h"
#include "tova/rtl/result_codes.h"

namespace tova {
namespace datetime {
namespace {

constexpr const char kSourceFile[] = "include/component/tova/system/datetime/posix/datetime";
constexpr int kEarliestYearsSince1900 = -299;  // 1601
constexpr int64_t kUnixEpochJulianDay = 2440588;

[[noreturn]] void ThrowConversionError(const std::tm& time, int32_t line) {
  char text[96];
  const int size = std::snprintf(
      text, sizeof(text),
      "Cannot convert time to calendar representation %04d-%02d-%02d %02d:%02d:%02d.000",
      time.tm_year + 1900, time.tm_mon + 1, time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec);
  string16_t message;
  // snprintf returns the length it wanted to write, so the loop is bounded by the buffer as well;
  // a negative return leaves the message empty.
  for (int i = 0; i < size && i < static_cast<int>(sizeof(text)) - 1; ++i) {
    message.push_back(static_cast<char16_t>(static_cast<unsigned char>(text[i])));
  }
  throw TimeSystemError(source_location{kSourceFile, line}, eInvalidArgument, message);
}

}  // namespace

int64_t FromUtcCalendar(const std::tm& time) {
  if (time.tm_year < kEarliestYearsSince1900) ThrowConversionError(time, __LINE__);
  // Julian Day Number of the proleptic Gregorian date.
  const int64_t year = static_cast<int64_t>(time.tm_year) + 1900;
  const int64_t month = static_cast<int64_t>(time.tm_mon) + 1;
  // Years are counted from March, so January and February are months 10 and 11 of the year before
  // and the leap day falls last. 1970-01-01 gives a = 1, y = 6769, m = 10 and day 2440588, so days
  // = 0.
  const int64_t a = (14 - month) / 12;
  const int64_t y = year + 4800 - a;
  const int64_t m = month + 12 * a - 3;
  const int64_t julianDay =
      time.tm_mday + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
  const int64_t days = julianDay - kUnixEpochJulianDay;
  return (((days * 24 + time.tm_hour) * 60 + time.tm_min) * 60 + time.tm_sec) * kTicksPerSecond;
}

int64_t FromLocalCalendar(const std::tm& time) {
  // mktime rewrites its argument; the copy keeps the caller's fields for the error text.
  std::tm local = time;
  local.tm_isdst = -1;
  // mktime fills the weekday only on success: -1 is also the valid time one second before
  // the epoch.
  local.tm_wday = -1;
  const std::time_t seconds = std::mktime(&local);
  if (seconds == static_cast<std::time_t>(-1) && local.tm_wday == -1) {
    ThrowConversionError(time, __LINE__);
  }
  return static_cast<int64_t>(seconds) * kTicksPerSecond;
}

}  // namespace datetime
}  // namespace tova
