// Conversions between Qt local date-times, automation dates and the user's formats.
#include "library/foundation/date_time.h"

#include <QLocale>
#include <cmath>

namespace korrin {
namespace {

const QDate kEpoch(1899, 12, 30);
constexpr double kMillisecondsPerDay = 86400000.0;

// The locale's long time format without the time-zone field, which a log line does not need.
QString longTimeFormat() {
  QString format = QLocale::system().timeFormat(QLocale::LongFormat);
  format.remove(QLatin1Char('t'));
  return format.trimmed();
}

}  // namespace

tavlo::Date toAutomationDate(const QDateTime& local) {
  const double days = static_cast<double>(kEpoch.daysTo(local.date()));
  const double fraction = local.time().msecsSinceStartOfDay() / kMillisecondsPerDay;
  // Dates before the epoch count the time of day forward from the negative whole day.
  return tavlo::Date{days >= 0 ? days + fraction : days - fraction};
}

QDateTime fromAutomationDate(tavlo::Date date) {
  const double whole = std::trunc(date.serial);
  const double fraction = std::fabs(date.serial - whole);
  const QDate day = kEpoch.addDays(static_cast<qint64>(whole));
  const int ms = static_cast<int>(std::llround(fraction * kMillisecondsPerDay));
  return QDateTime(day, QTime(0, 0)).addMSecs(ms);
}

std::string dateTimeText(const QDateTime& local) {
  const QLocale locale = QLocale::system();
  return (locale.toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
          locale.toString(local.time(), longTimeFormat()))
      .toStdString();
}

std::string timeText(const QTime& time) {
  return QLocale::system().toString(time, longTimeFormat()).toStdString();
}

}  // namespace korrin
