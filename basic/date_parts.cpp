// Taking date serials apart and putting them together.
#include "basic/date_parts.h"

#include <cmath>

#include "basic/value_ops.h"
#include "platform/automation_error.h"
#include "platform/text_case.h"

namespace tavlo::basic {

namespace {

constexpr double kSecondsPerDay = 86400.0;

const char* const kMonthNames[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};
const char* const kDayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};

bool isLeap(int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int64_t year, int month) {
  static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeap(year) ? 29 : lengths[month - 1];
}

// The remainder of a negative day number is negative in C++, so 7 is added before the last % 7:
// day -1 gives (-1 + 7 + 6) % 7 + 1 = 6, a Friday.
int sundayBasedWeekday(int64_t dayNumber) {
  // 30 December 1899 was a Saturday.
  return static_cast<int>(((dayNumber % 7) + 7 + 6) % 7) + 1;
}

// The whole day and the time of day (in days, 0 <= fraction < 1) of a serial.
void splitSerial(double serial, double& day, double& fraction) {
  // Truncating keeps the day of a negative serial: -1.25 gives day -1 and fraction 0.25, where
  // flooring would give -2 and 0.75.
  day = std::trunc(serial);
  fraction = std::fabs(serial - day);
}

// Year, month and day of a day number.
void civilDate(int64_t dayNumber, int& year, int& month, int& day) {
  // Years are counted from 1 March, so that a leap day comes last, in eras of 400 years (146097
  // days). Day 0 gives z 693899, era 4, doe 109511, yoe 299, doy 304 and mp 9, which is 30
  // December 1899.
  const int64_t z = dayNumber - 25569 + 719468;  // days since 0000-03-01
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t y = yoe + era * 400;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close the year that began in March, so they belong to the next calendar
  // year.
  if (month <= 2) ++y;
  year = static_cast<int>(y);
}

// A count of intervals as a whole number that keeps the result within reach of a date: larger
// counts overflow (6) before any arithmetic.
int64_t wholeCount(double number, double limit) {
  const double whole = std::trunc(number);
  // The negated <= also catches NaN, which fails the comparison and so overflows instead of
  // reaching the cast.
  if (!(std::fabs(whole) <= limit)) raiseError(ErrorNumber::Overflow);
  return static_cast<int64_t>(whole);
}

}  // namespace

CivilTime civilOf(double serial) {
  double day = 0, fraction = 0;
  splitSerial(serial, day, fraction);
  CivilTime t;
  t.dayNumber = static_cast<int64_t>(day);
  // Most times of day have no exact binary fraction, so truncating here could show a time one
  // second early.
  int seconds = static_cast<int>(std::round(fraction * kSecondsPerDay));
  if (seconds >= 86400) {
    // Rounded up to the next midnight.
    seconds -= 86400;
    ++t.dayNumber;
  }
  civilDate(t.dayNumber, t.year, t.month, t.day);
  t.hour = seconds / 3600;
  t.minute = seconds / 60 % 60;
  t.second = seconds % 60;
  t.weekday = sundayBasedWeekday(t.dayNumber);
  return t;
}

int64_t dayNumberOf(int64_t year, int64_t month, int64_t day) {
  int64_t y = year;
  int64_t m = month - 1;
  // Floor division, so months before January borrow a year: month 0 gives m = -1, one year less
  // and month 12. Month 14 gives one year more and month 2.
  y += m >= 0 ? m / 12 : (m - 11) / 12;
  m = ((m % 12) + 12) % 12 + 1;
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // The day is a plain offset added once the month is settled, so day 0 is the last day of the
  // month before and 32 January is 1 February.
  return era * 146097 + doe - 719468 + 25569 + (day - 1);
}

double serialOf(int64_t dayNumber, double seconds) {
  // The floor borrows days for negative seconds: day 10 with -3600 seconds becomes day 9 with
  // 82800.
  const double extraDays = std::floor(seconds / kSecondsPerDay);
  seconds -= extraDays * kSecondsPerDay;
  const double day = static_cast<double>(dayNumber) + extraDays;
  const double fraction = seconds / kSecondsPerDay;
  // The reverse of splitSerial: on a negative day the time moves the serial away from zero, so day
  // -1 with 21600 seconds is -1.25, not -0.75.
  return checkDate(day >= 0 ? day + fraction : day - fraction);
}

double secondsSinceEpoch(double serial) {
  double day = 0, fraction = 0;
  splitSerial(serial, day, fraction);
  // Adding the fraction to the signed day puts moments in time order: -1.25 becomes -0.75 days, or
  // -64800 seconds. Scaling the serial itself would put 06:00 before the midnight that starts its
  // day.
  return std::round((day + fraction) * kSecondsPerDay);
}

// The other week functions take firstDay without checking it, so arguments need to pass through
// here first; an unmapped 0 would act like 7 (Saturday) in weekdayFrom.
int firstDayOfWeek(int32_t argument) {
  if (argument < 0 || argument > 7) raiseError(ErrorNumber::InvalidProcedureCall);
  return argument == 0 ? 1 : argument;
}

int weekdayFrom(int sundayBased, int firstDay) {
  // Adding 7 keeps the difference from going negative: Sunday (1) in a week starting on Monday (2)
  // is (1 - 2 + 7) % 7 + 1 = 7.
  return (sundayBased - firstDay + 7) % 7 + 1;
}

int weekOfYear(const CivilTime& t, int firstDay, int32_t firstWeek) {
  if (firstWeek < 0 || firstWeek > 3) raiseError(ErrorNumber::InvalidProcedureCall);
  const int64_t jan1 = dayNumberOf(t.year, 1, 1);
  // Days of the first week that still belong to the old year.
  const int before = weekdayFrom(sundayBasedWeekday(jan1), firstDay) - 1;
  int week = static_cast<int>((t.dayNumber - jan1 + before) / 7) + 1;
  // More than three old days leave fewer than four new ones, so counting starts a week later. 1
  // January 2021, a Friday, with firstDay 2 and firstWeek 2 has before = 4, and its week 1 becomes
  // 0.
  if ((firstWeek == 2 && before > 3) || (firstWeek == 3 && before > 0)) --week;
  if (week == 0) {
    // The first days of the year belong to the last week of the one before.
    CivilTime lastYear;
    // Only the year and dayNumber are read by weekOfYear, so the other fields keep their defaults.
    // The recursion stops after one step, as 31 December is never below week 52. In the 2021
    // example, 2020 has before = 2 and gives (365 + 2) / 7 + 1 = 53.
    lastYear.year = t.year - 1;
    lastYear.dayNumber = jan1 - 1;
    return weekOfYear(lastYear, firstDay, firstWeek);
  }
  return week;
}

Interval intervalOf(std::string_view code) {
  static const std::pair<const char*, Interval> codes[] = {
      {"yyyy", Interval::Year},   {"q", Interval::Quarter}, {"m", Interval::Month},
      {"y", Interval::DayOfYear}, {"d", Interval::Day},     {"w", Interval::Weekday},
      {"ww", Interval::Week},     {"h", Interval::Hour},    {"n", Interval::Minute},
      {"s", Interval::Second},
  };
  for (const auto& [text, interval] : codes) {
    if (equalsNoCase(code, text)) return interval;
  }
  raiseError(ErrorNumber::InvalidProcedureCall);
}

double dateAdd(Interval interval, double number, double serial) {
  double day = 0, fraction = 0;
  splitSerial(checkDate(serial), day, fraction);
  const int64_t dayNumber = static_cast<int64_t>(day);
  // Left unrounded, so that the time of day carries through to serialOf.
  const double seconds = fraction * kSecondsPerDay;
  switch (interval) {
    case Interval::Year:
    case Interval::Quarter:
    case Interval::Month: {
      const int64_t perStep = interval == Interval::Year      ? 12
                              : interval == Interval::Quarter ? 3
                                                              : 1;
      const int64_t months = wholeCount(number, 1e6) * perStep;
      int year = 0, month = 0, dayOfMonth = 0;
      civilDate(dayNumber, year, month, dayOfMonth);
      // Counting months from year 0 turns the step into one addition: January 1900 less one month
      // is 1900 * 12 + 0 - 1 = 22799, which splits into year 1899 and month 12.
      const int64_t total = static_cast<int64_t>(year) * 12 + (month - 1) + months;
      const int64_t newYear = total >= 0 ? total / 12 : (total - 11) / 12;
      const int newMonth = static_cast<int>(total - newYear * 12) + 1;
      if (newYear < 100 || newYear > 9999) raiseError(ErrorNumber::Overflow);
      // A day past the end of the new month becomes its last day.
      const int lastDay = daysInMonth(newYear, newMonth);
      return serialOf(dayNumberOf(newYear, newMonth, dayOfMonth > lastDay ? lastDay : dayOfMonth),
                      seconds);
    }
    case Interval::DayOfYear:
    case Interval::Day:
    case Interval::Weekday:
      return serialOf(dayNumber + wholeCount(number, 1e7), seconds);
    case Interval::Week:
      return serialOf(dayNumber + 7 * wholeCount(number, 2e6), seconds);
    case Interval::Hour:
      return serialOf(dayNumber, seconds + 3600.0 * static_cast<double>(wholeCount(number, 1e9)));
    case Interval::Minute:
      return serialOf(dayNumber, seconds + 60.0 * static_cast<double>(wholeCount(number, 1e11)));
    case Interval::Second:
      return serialOf(dayNumber, seconds + static_cast<double>(wholeCount(number, 1e13)));
  }
  return serial;
}

int64_t dateDiff(Interval interval, double from, double to, int firstDay) {
  const CivilTime a = civilOf(checkDate(from));
  const CivilTime b = civilOf(checkDate(to));
  switch (interval) {
    case Interval::Year:
      // Calendar fields are compared, not elapsed time: 31 December to 1 January counts as a year.
      return b.year - a.year;
    case Interval::Quarter:
      return (static_cast<int64_t>(b.year) * 4 + (b.month - 1) / 3) -
             (static_cast<int64_t>(a.year) * 4 + (a.month - 1) / 3);
    case Interval::Month:
      return (static_cast<int64_t>(b.year) * 12 + b.month) -
             (static_cast<int64_t>(a.year) * 12 + a.month);
    case Interval::DayOfYear:
    case Interval::Day:
      return b.dayNumber - a.dayNumber;
    case Interval::Weekday:
      // Full seven-day spans, truncated toward zero, so six days in either direction give 0. In
      // dateAdd the same interval moves by single days.
      return (b.dayNumber - a.dayNumber) / 7;
    case Interval::Week: {
      // First days of the week passed: the later date counts, the earlier one does not.
      const int64_t startA = a.dayNumber - (weekdayFrom(a.weekday, firstDay) - 1);
      const int64_t startB = b.dayNumber - (weekdayFrom(b.weekday, firstDay) - 1);
      // With firstDay 1, a Saturday and the Sunday after it have starts 7 days apart and give 1,
      // while a Sunday and the Saturday after it share a start and give 0.
      return (startB - startA) / 7;
    }
    // From 10:59 to 11:01 is one hour, as 11:00 was passed. The floor keeps this true before the
    // epoch, where truncation would merge the hours on both sides of zero.
    case Interval::Hour:
    case Interval::Minute:
    case Interval::Second: {
      const double unit = interval == Interval::Hour ? 3600 : interval == Interval::Minute ? 60 : 1;
      // Boundaries of the unit passed between the two moments.
      return static_cast<int64_t>(std::floor(secondsSinceEpoch(to) / unit) -
                                  std::floor(secondsSinceEpoch(from) / unit));
    }
  }
  // Reached only by a value outside the enumerators, since each case returns.
  return 0;
}

int32_t datePart(Interval interval, double serial, int firstDay, int32_t firstWeek) {
  const CivilTime t = civilOf(checkDate(serial));
  switch (interval) {
    case Interval::Year:
      return t.year;
    case Interval::Quarter:
      return (t.month - 1) / 3 + 1;
    case Interval::Month:
      return t.month;
    case Interval::DayOfYear:
      // 1 January differs from itself by 0 and counts as day 1.
      return static_cast<int32_t>(t.dayNumber - dayNumberOf(t.year, 1, 1) + 1);
    case Interval::Day:
      return t.day;
    case Interval::Weekday:
      return weekdayFrom(t.weekday, firstDay);
    case Interval::Week:
      return weekOfYear(t, firstDay, firstWeek);
    case Interval::Hour:
      return t.hour;
    case Interval::Minute:
      return t.minute;
    case Interval::Second:
      return t.second;
  }
  return 0;
}

std::string_view monthName(int month, bool abbreviate) {
  if (month < 1 || month > 12) raiseError(ErrorNumber::InvalidProcedureCall);
  // The view, shortened or not, points into a string literal and stays valid after the return.
  const std::string_view name = kMonthNames[month - 1];
  return abbreviate ? name.substr(0, 3) : name;
}

std::string_view weekdayName(int sundayBased, bool abbreviate) {
  if (sundayBased < 1 || sundayBased > 7) raiseError(ErrorNumber::InvalidProcedureCall);
  const std::string_view name = kDayNames[sundayBased - 1];
  return abbreviate ? name.substr(0, 3) : name;
}

}  // namespace tavlo::basic
