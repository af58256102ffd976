// The colours and weight of log entries by level.
#include "app/shell/log_entry_style.h"

#include <Qt>

#include "app/shell/bgr_color.h"
#include "library/foundation/log.h"

namespace tavlo::shell {

// Picks the text colour and weight of a log entry by level: mainListStyle adds one level of its
// own and leaves the others to floatingListStyle. The assertion ties the header's literal role
// number to Qt::UserRole.
static_assert(kLogLevelRole == Qt::UserRole + 1);

LogEntryStyle floatingListStyle(int16_t level) {
  switch (level) {
    case korrin::LogLevel::TEMPORARY:
      return {bgrColor(ColorScheme::LOG_TEMPORARY_COLOR)};
    case korrin::LogLevel::info:
      return {bgrColor(ColorScheme::LOG_INFO_COLOR)};
    case korrin::LogLevel::WARNING:
      return {bgrColor(ColorScheme::LOG_WARNING_COLOR)};
    case korrin::LogLevel::Error:
      return {bgrColor(ColorScheme::LOG_ERROR_COLOR), true};
    default:
      return {};
  }
}

LogEntryStyle mainListStyle(int16_t level) {
  // Tested first, because the shared table would give DEVELOPER the default look.
  if (level == korrin::LogLevel::DEVELOPER) return {bgrColor(ColorScheme::LOG_DEVELOPER_COLOR)};
  return floatingListStyle(level);
}

QString messageReceivedTip(const QString& when) {
  return QStringLiteral("Message received at ") + when;
}

}  // namespace tavlo::shell
