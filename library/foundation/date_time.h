// Local dates and times as the library hands them out (automation dates) and shows them
// (the user's date and time formats).
#pragma once

#include <QDateTime>
#include <string>

#include "platform/variant.h"

namespace korrin {

// The automation date (days since 30 December 1899, time of day as the fraction) of a local
// date and time, and back.
tavlo::Date toAutomationDate(const QDateTime& local);
QDateTime fromAutomationDate(tavlo::Date date);

// A date and time in the user's short date format and long time format ("05/03/2009 07:04:12").
std::string dateTimeText(const QDateTime& local);
// A time of day in the user's long time format, without the date.
std::string timeText(const QTime& time);

}  // namespace korrin
