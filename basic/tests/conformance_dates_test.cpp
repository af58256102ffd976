// Conformance of the date functions: parts of a date, Weekday, DateSerial, TimeSerial,
// DateValue, TimeValue, DateAdd, DateDiff, DatePart with their interval letters, MonthName,
// WeekdayName and IsDate; serials out of range overflow.
#include <gtest/gtest.h>

#include "basic/tests/basic_test_support.h"

namespace tavlo::testing {
namespace {

// A snippet that may use the date variable d, with the exact text it must print or the error it
// must end in.
struct Case {
  const char* body;
  const char* expected;
};

// Each body runs after "Dim d As Date: d = #3/15/2024 14:30:05#" (a Friday); errors name the
// body's first line as line 4.
void runCases(const std::vector<Case>& cases) {
  // Each case builds its own program, so a body that changed d could not affect the next one.
  for (const Case& c : cases) {
    const std::string program =
        mainWith(std::string("Dim d As Date\nd = #3/15/2024 14:30:05#\n") + c.body);
    // The message shows the body without the setup lines, enough to find the case in the table.
    EXPECT_EQ(transcript(program), c.expected) << c.body;
  }
}

// Weekday counts from Sunday unless told otherwise, so this Friday is 6, and 5 when the week
// starts on Monday. A first day of 0 acts like the default and 8 is refused with error 5. Printed
// numbers carry a space on both sides, hence the double gaps.
TEST(ConformanceDates, PartsAndWeekdays) {
  runCases({
      {"Debug.Print Year(d); Month(d); Day(d); Hour(d); Minute(d); Second(d); TypeName(Day(d))",
       " 2024  3  15  14  30  5 Integer\n"},
      {"Debug.Print Weekday(d); Weekday(d, vbMonday); Weekday(d, 0); Weekday(#3/17/2024#)",
       " 6  5  6  1 \n"},
      {"Debug.Print Month(\"2024-07-04\"); IsNull(Year(Null)); Hour(0.75)", " 7 True 18 \n"},
      {"Debug.Print Weekday(d, 8)", "error 5 line 4\n"},
      {"Debug.Print Year(\"soon\")", "error 13 line 4\n"},
  });
}

// Parts out of range roll over: 30 February 2024 becomes 1 March, month 13 becomes the next
// January and day 0 the last day of the month before. In a negative serial the whole part moves
// the day back while the fraction still counts forward from midnight, so -1.25 is 06:00 on
// 1899-12-29 and one second before midnight of day zero is -1.99998842592593.
TEST(ConformanceDates, SerialsAndTexts) {
  runCases({
      {"Debug.Print DateSerial(2024, 2, 30); \" \"; DateSerial(24, 13, 1); \" \"; "
       "DateSerial(2024, 3, 0); \" \"; DateSerial(99, 1, 1)",
       "2024-03-01 2025-01-01 2024-02-29 1999-01-01\n"},
      {"Debug.Print TimeSerial(14, 75, 0); \" \"; TimeSerial(0, 0, -1); CDbl(TimeSerial(0, 0, -1))",
       "15:15:00 1899-12-29 23:59:59-1.99998842592593 \n"},
      {"Debug.Print DateSerial(10000, 1, 1)", "error 6 line 4\n"},
      {"Debug.Print DateValue(\"31 January 2024\"); \" \"; DateValue(\"January 31, 2024 10:00\"); "
       "\" \"; DateValue(d); \" \"; TimeValue(\"2024-01-31 06:30\"); \" \"; TimeValue(d)",
       "2024-01-31 2024-01-31 2024-03-15 06:30:00 14:30:05\n"},
      {"Debug.Print DateValue(\"nonsense\")", "error 13 line 4\n"},
      {"Debug.Print IsDate(\"Jan 5, 2024\"); IsDate(\"2024/01/05\"); IsDate(\"12:30\"); "
       "IsDate(d); IsDate(\"2024-02-30\"); IsDate(5); IsDate(\"\"); IsDate(\"5\")",
       "TrueTrueTrueTrueFalseFalseFalseFalse\n"},
      {"Debug.Print CDate(-1.25); \" \"; CDate(\"5-Mar-24\")", "1899-12-29 06:00:00 2024-03-05\n"},
  });
}

// Month, quarter and year steps clamp to the last day of the target month: 31 January plus one
// month is 29 February 2024. "y" and "w" both add plain days, and a fractional count is cut, so
// 3600.9 seconds add one hour. Results past the year 9999 overflow.
TEST(ConformanceDates, DateAdd) {
  runCases({
      {"Debug.Print DateAdd(\"m\", 1, #1/31/2024#); \" \"; DateAdd(\"yyyy\", -1, #2/29/2024#); \" "
       "\"; "
       "DateAdd(\"q\", 1, #11/30/2023#)",
       "2024-02-29 2023-02-28 2024-02-29\n"},
      {"Debug.Print DateAdd(\"d\", -1, #3/1/2024#); \" \"; DateAdd(\"y\", 1, d); \" \"; "
       "DateAdd(\"w\", 2, d); \" \"; DateAdd(\"ww\", 2, d)",
       "2024-02-29 2024-03-16 14:30:05 2024-03-17 14:30:05 2024-03-29 14:30:05\n"},
      {"Debug.Print DateAdd(\"h\", 25, d); \" \"; DateAdd(\"n\", -30, d); \" \"; DateAdd(\"s\", "
       "3600.9, d); \" \"; DateAdd(\"n\", -30, #00:10#)",
       "2024-03-16 15:30:05 2024-03-15 14:00:05 2024-03-15 15:30:05 1899-12-29 23:40:00\n"},
      {"Debug.Print DateAdd(\"x\", 1, d)", "error 5 line 4\n"},
      {"Debug.Print DateAdd(\"yyyy\", 8000, d)", "error 6 line 4\n"},
      {"Debug.Print DateAdd(\"d\", 1, #12/31/9999#)", "error 6 line 4\n"},
      {"Debug.Print DateAdd(\"s\", 1E+300, d)", "error 6 line 4\n"},
  });
}

// DateDiff counts boundaries crossed, not time elapsed: 10:59 to 11:01 is 1 hour but 2 minutes.
// "w" counts whole spans of seven days, so 13 days give 1 and 6 days give 0, while "ww" counts
// starts of weeks. 1 January 2021 is a Friday, leaving that week three days in the new year, so
// under vbFirstFourDays it is still week 53.
TEST(ConformanceDates, DateDiffAndDatePart) {
  runCases({
      {"Debug.Print DateDiff(\"d\", #1/1/2024 23:00#, #1/2/2024 01:00#); DateDiff(\"h\", #10:59#, "
       "#11:01#); DateDiff(\"n\", #10:59#, #11:01#); DateDiff(\"s\", #10:59#, #11:01#)",
       " 1  1  2  120 \n"},
      {"Debug.Print DateDiff(\"ww\", #1/6/2024#, #1/7/2024#); DateDiff(\"ww\", #1/7/2024#, "
       "#1/8/2024#, vbMonday); DateDiff(\"w\", #1/1/2024#, #1/14/2024#); DateDiff(\"w\", "
       "#1/1/2024#, #1/7/2024#)",
       " 1  1  1  0 \n"},
      {"Debug.Print DateDiff(\"m\", #1/31/2024#, #2/1/2024#); DateDiff(\"yyyy\", #12/31/2023#, "
       "#1/1/2024#); DateDiff(\"q\", #3/31/2024#, #4/1/2024#); DateDiff(\"d\", #1/10/2024#, "
       "#1/1/2024#); TypeName(DateDiff(\"d\", d, d))",
       " 1  1  1 -9 Long\n"},
      {"Debug.Print DatePart(\"yyyy\", d); DatePart(\"q\", d); DatePart(\"m\", d); DatePart(\"y\", "
       "d); DatePart(\"d\", d); DatePart(\"w\", d); DatePart(\"ww\", d); DatePart(\"h\", d); "
       "DatePart(\"n\", d); DatePart(\"s\", d)",
       " 2024  1  3  75  15  6  11  14  30  5 \n"},
      {"Debug.Print DatePart(\"w\", d, vbMonday); DatePart(\"ww\", #1/1/2021#, vbMonday, "
       "vbFirstFourDays); DatePart(\"ww\", #1/4/2021#, vbMonday, vbFirstFourDays); "
       "DatePart(\"ww\", #1/1/2022#, vbSunday, vbFirstFullWeek)",
       " 5  53  1  52 \n"},
      {"Debug.Print DateDiff(\"s\", #1/1/100#, #12/31/9999#)", "error 6 line 4\n"},
      {"Debug.Print DatePart(\"ww\", d, vbSunday, 4)", "error 5 line 4\n"},
  });
}

// The number is a position in the week, not a fixed day: 1 is Sunday by default but Monday with
// vbMonday, where 7 becomes Sunday.
TEST(ConformanceDates, Names) {
  runCases({
      {"Debug.Print MonthName(2); \" \"; MonthName(12, True); \" \"; WeekdayName(1); \" \"; "
       "WeekdayName(1, True, vbMonday); \" \"; WeekdayName(7, False, vbMonday)",
       "February Dec Sunday Mon Sunday\n"},
      {"Debug.Print MonthName(13)", "error 5 line 4\n"},
      {"Debug.Print WeekdayName(0)", "error 5 line 4\n"},
  });
}

}  // namespace
}  // namespace tavlo::testing
