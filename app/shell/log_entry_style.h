// How a log entry looks by its level, in the main window's log list and in the floating log
// window: the text colours of ColorScheme (&HBBGGRR values), Error entries bold; and the
// readable parts of an entry (its level under kLogLevelRole, its colour, its weight).
#pragma once

#include <QColor>
#include <QString>
#include <cstdint>
#include <optional>

namespace tavlo::shell {

// The text colours of log entries by level.
namespace ColorScheme {
inline constexpr uint32_t LOG_TEMPORARY_COLOR = 0xFF0000;
inline constexpr uint32_t LOG_INFO_COLOR = 0xC000;
inline constexpr uint32_t LOG_WARNING_COLOR = 0x8080FF;
inline constexpr uint32_t LOG_ERROR_COLOR = 0xFF;
inline constexpr uint32_t LOG_DISPLAYONLY_COLOR = 0;
inline constexpr uint32_t LOG_DEVELOPER_COLOR = 0x800080;
}  // namespace ColorScheme

// The item data role under which both lists keep an entry's log level.
inline constexpr int kLogLevelRole = 0x0100 + 1;  // Qt::UserRole + 1

struct LogEntryStyle {
  // No colour: the list's default text colour.
  std::optional<QColor> color;
  bool bold = false;
};

// The main list colours TEMPORARY, info, WARNING, Error (bold) and DEVELOPER; ALWAYS and every
// other level keep the default.
LogEntryStyle mainListStyle(int16_t level);
// The floating list colours the levels TEMPORARY to Error only (Error bold).
LogEntryStyle floatingListStyle(int16_t level);

// "Message received at " and the time.
QString messageReceivedTip(const QString& when);

}  // namespace tavlo::shell
