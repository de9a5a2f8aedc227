// Broken-down calendar times to counts of 100-ns intervals since the Unix epoch. Throws
// tova::datetime::TimeSystemError (result tova::eInvalidArgument) for a time it cannot
// represent. FromLocalCalendar reads the process's time zone setting; FromUtcCalendar is
// pure computation. Any thread.
#ifndef SOURCE_COMPONENT_SSL_DETAIL_CALENDAR_TIME_H_
#define SOURCE_COMPONENT_SSL_DETAIL_CALENDAR_TIME_H_

#include <cstdint>
#include <ctime>

namespace tova {
namespace datetime {

// `time` taken as UTC, in the proleptic Gregorian calendar. Fields outside their usual ranges
// flow into the day count as they are (fields of the sizes time texts give, years up to 9999
// and two-digit others, cannot overflow the count). Throws for a year before 1601.
int64_t FromUtcCalendar(const std::tm& time);

// `time` taken in the process's local time zone (mktime, daylight saving left to the system
// library). Throws when mktime cannot represent it.
int64_t FromLocalCalendar(const std::tm& time);

}  // namespace datetime
}  // namespace tova

#endif  // SOURCE_COMPONENT_SSL_DETAIL_CALENDAR_TIME_H_
