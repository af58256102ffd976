// Dates as Basic keeps them: a serial of days since 30 December 1899 whose whole part is the
// day and whose fraction, whatever the sign, is the time of day (-1.25 is 29 December 1899,
// 06:00). These helpers take serials apart and put them together for the date functions
// (Year ... DatePart, DateAdd, DateDiff) and for Format.
#pragma once

#include <cstdint>
#include <string_view>

namespace tavlo::basic {

// A date and time of day, the seconds rounded to whole ones.
struct CivilTime {
  int year = 1899;
  int month = 12;
  int day = 30;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int weekday = 7;        // 1 = Sunday ... 7 = Saturday
  int64_t dayNumber = 0;  // days since 30 December 1899
};

CivilTime civilOf(double serial);

// Days since 30 December 1899 of a calendar date; months outside 1..12 and days outside the
// month roll over into the neighbouring ones, as DateSerial does.
int64_t dayNumberOf(int64_t year, int64_t month, int64_t day);
// The serial of a day and a number of seconds into it (any count: it rolls over), as the
// date encoding wants it; overflow (6) outside the years 100 to 9999.
double serialOf(int64_t dayNumber, double seconds);
// Seconds since 30 December 1899, 00:00, counted on one line (before the epoch too).
double secondsSinceEpoch(double serial);

// The first day of the week as the date functions take it: 0 (the system's, Sunday here) or
// 1 (Sunday) ... 7 (Saturday); invalid procedure call (5) otherwise.
int firstDayOfWeek(int32_t argument);
// The weekday counted from the first day of the week: 1 ... 7.
int weekdayFrom(int sundayBased, int firstDay);
// The week of the year (DatePart "ww"): firstWeek 0 or 1 = the week of 1 January, 2 = the first
// week with four days of the new year, 3 = the first full week; 5 otherwise.
int weekOfYear(const CivilTime& t, int firstDay, int32_t firstWeek);

// The interval letters of DateAdd, DateDiff and DatePart.
enum class Interval { Year, Quarter, Month, DayOfYear, Day, Weekday, Week, Hour, Minute, Second };
// The interval of a letter code ("yyyy", "q", ...); invalid procedure call (5) otherwise.
Interval intervalOf(std::string_view code);

double dateAdd(Interval interval, double number, double serial);
int64_t dateDiff(Interval interval, double from, double to, int firstDay);
int32_t datePart(Interval interval, double serial, int firstDay, int32_t firstWeek);

// English names: January ... December, Sunday ... Saturday (1-based); three letters when
// abbreviated.
std::string_view monthName(int month, bool abbreviate);
std::string_view weekdayName(int sundayBased, bool abbreviate);

}  // namespace tavlo::basic
