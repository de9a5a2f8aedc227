/*
 * Parses the text of an ASN.1 time element and stores it as a date-time value. ParseTime checks
 * the element, ReadFields consumes the text from the front into TimeFields, and ToCalendar turns
 * those into a std::tm for the date-time library. The fraction and the zone offset do not fit a
 * std::tm, so they are added afterwards in 100-ns ticks. The field readers share one shrinking
 * view, so they must be called in the order of the text.
 */
#include "source/component/ssl/detail/ber_time.h"

#include <ctime>

#include "source/component/ssl/detail/calendar_time.h"
#include "tova/datetime/datetime.h"
#include "tova/rtl/result_codes.h"

namespace ostrel {
namespace mardel {
namespace asn1 {
namespace {

// kLocal goes through the process's time zone; kUtc and kOffset share the UTC conversion and
// differ only in the offset applied after it.
enum class Zone { kLocal, kUtc, kOffset };

// The fields read from the text; zero where the text leaves them out.
struct TimeFields {
  // As written in the text, so two digits for a UTCTime until ToCalendar adds the century.
  uint32_t year = 0;
  uint32_t month = 0;
  uint32_t day = 0;
  uint32_t hour = 0;
  uint32_t minute = 0;
  uint32_t second = 0;
  uint32_t milliseconds = 0;
  uint32_t microseconds = 0;
  // Stays local unless ReadZone succeeds in reading a designator.
  Zone zone = Zone::kLocal;
  bool offsetEast = false;  // "+": the clock is ahead of UTC
  uint32_t offsetHours = 0;
  uint32_t offsetMinutes = 0;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "Z", "+hhmm" or "-hhmm" at the front of the text; anything after it is ignored.
result_code_t ReadZone(std::string_view& text, TimeFields& fields) {
  // Needs a non-empty text; callers test StartsZone first.
  if (text.front() == 'Z') {
    fields.zone = Zone::kUtc;
    return tova::sOk;
  }
  fields.offsetEast = text.front() == '+';
  text.remove_prefix(1);
  result_code_t rc = ReadDecimal(text, 2, fields.offsetHours);
  if (rc == tova::sOk) rc = ReadDecimal(text, 2, fields.offsetMinutes);
  if (rc == tova::sOk) fields.zone = Zone::kOffset;
  return rc;
}

bool StartsZone(std::string_view text) {
  return !text.empty() && (text.front() == 'Z' || text.front() == '+' || text.front() == '-');
}

// Digits after "." up to the first other character: the first three are milliseconds, the
// next three microseconds, each as a three-digit number; further digits are skipped.
void ReadFraction(std::string_view& text, TimeFields& fields) {
  uint32_t digits = 0;
  while (!text.empty() && IsDigit(text.front())) {
    const uint32_t digit = static_cast<uint32_t>(text.front() - '0');
    if (digits < 3) {
      fields.milliseconds = fields.milliseconds * 10 + digit;
    } else if (digits < 6) {
      fields.microseconds = fields.microseconds * 10 + digit;
    }
    ++digits;
    text.remove_prefix(1);
  }
  // Pads a short fraction to full three-digit groups. ".5" reads 5 and becomes 500 milliseconds;
  // ".1234" gives 123 milliseconds and 4, which becomes 400 microseconds.
  for (uint32_t i = digits; i < 3; ++i) fields.milliseconds *= 10;
  for (uint32_t i = digits < 3 ? 3 : digits; i < 6; ++i) fields.microseconds *= 10;
}

// What follows the seconds.
result_code_t ReadAfterSeconds(std::string_view& text, TimeFields& fields) {
  if (text.empty()) return tova::sOk;  // local
  if (StartsZone(text)) return ReadZone(text, fields);
  if (text.front() != '.') return tova::sOk;  // local; the rest is ignored
  text.remove_prefix(1);
  if (text.empty()) return tova::eBufferTooSmall;
  ReadFraction(text, fields);
  if (text.empty()) return tova::sOk;  // local
  // Stricter than directly after the seconds: once a fraction was read, only a zone or the end of
  // the text is accepted.
  if (!StartsZone(text)) return tova::eInvalidArgument;
  return ReadZone(text, fields);
}

result_code_t ReadFields(std::string_view text, bool generalized, TimeFields& fields) {
  result_code_t rc = ReadDecimal(text, generalized ? 4 : 2, fields.year);
  if (rc != tova::sOk) return rc;
  rc = ReadDecimal(text, 2, fields.month);
  if (rc != tova::sOk) return rc;
  // ToCalendar subtracts 1 from the month, so 0 would become -1.
  if (fields.month == 0) return tova::eInvalidArgument;
  for (uint32_t* field : {&fields.day, &fields.hour, &fields.minute}) {
    rc = ReadDecimal(text, 2, *field);
    if (rc != tova::sOk) return rc;
  }
  // A time goes on at least to a zone designator or to seconds.
  if (text.empty()) return tova::eBufferTooSmall;
  // Seconds may be left out: in "2401011200Z" the zone follows the minutes and second stays 0.
  if (StartsZone(text)) return ReadZone(text, fields);
  rc = ReadDecimal(text, 2, fields.second);
  if (rc != tova::sOk) return rc;
  return ReadAfterSeconds(text, fields);
}

std::tm ToCalendar(const TimeFields& fields, bool generalized) {
  uint32_t year = fields.year;
  // The two-digit years split at 50: 49 becomes 2049 and 50 becomes 1950.
  if (!generalized) year += year < 50 ? 2000 : 1900;
  std::tm time{};
  time.tm_sec = static_cast<int>(fields.second);
  time.tm_min = static_cast<int>(fields.minute);
  time.tm_hour = static_cast<int>(fields.hour);
  time.tm_mday = static_cast<int>(fields.day);
  // std::tm counts months from 0 and years from 1900, so January 2024 is month 0 of year 124.
  time.tm_mon = static_cast<int>(fields.month) - 1;
  time.tm_year = static_cast<int>(year) - 1900;
  // A negative value says that it is not known whether daylight saving time applies.
  time.tm_isdst = -1;
  return time;
}

}  // namespace

result_code_t ReadDecimal(std::string_view& cursor, size_t count, uint32_t& number) noexcept {
  if (cursor.size() < count) return tova::eBufferTooSmall;
  // No overflow check is made; the callers here ask for at most four digits.
  uint32_t value = 0;
  for (size_t i = 0; i < count; ++i) {
    if (!IsDigit(cursor[i])) return tova::eInvalidArgument;
    value = value * 10 + static_cast<uint32_t>(cursor[i] - '0');
  }
  // Cursor and number change only after all the digits have passed.
  cursor.remove_prefix(count);
  number = value;
  return tova::sOk;
}

result_code_t ParseTime(const Reader& reader, bool generalized, tova::types::variant_t& value) {
  ByteSpan content;
  const result_code_t rc = GetContentSpan(reader, content);
  if (rc != tova::sOk) return rc;
  // The flag may be read directly because GetContentSpan has confirmed a current element.
  if (reader.constructed) return tova::eNotImplemented;
  const std::string_view text(reinterpret_cast<const char*>(content.begin), content.size());
  TimeFields fields;
  const result_code_t readRc = ReadFields(text, generalized, fields);
  if (readRc != tova::sOk) return readRc;

  const std::tm calendar = ToCalendar(fields, generalized);
  // A millisecond is 10000 ticks and a microsecond 10, so ".1234" gives 1230000 + 4000 = 1234000
  // ticks.
  const int64_t fraction = int64_t{fields.milliseconds} * 10000 + int64_t{fields.microseconds} * 10;
  int64_t sinceUnixEpoch = 0;
  if (fields.zone == Zone::kLocal) {
    sinceUnixEpoch = tova::datetime::FromLocalCalendar(calendar) + fraction;
  } else {
    sinceUnixEpoch = tova::datetime::FromUtcCalendar(calendar) + fraction;
    // Zero for "Z". "+0130" gives (1 * 60 + 30) * 60 = 5400 seconds, scaled to ticks; the 64-bit
    // first operand keeps the product from being computed in 32 bits.
    const int64_t offset = (int64_t{fields.offsetHours} * 60 + fields.offsetMinutes) * 60 *
                           tova::datetime::kTicksPerSecond;
    // A clock east of UTC shows a later time, so its offset is taken off: 12:00+0130 is 10:30 UTC.
    sinceUnixEpoch += fields.offsetEast ? -offset : offset;
  }
  // Written last, after each step that can fail, with the count moved from the Unix epoch to the
  // epoch of the date-time value.
  value.set_datetime(tova::datetime_t{sinceUnixEpoch + tova::datetime::kUnixEpoch});
  return tova::sOk;
}

}  // namespace asn1
}  // namespace mardel
}  // namespace ostrel
