// The per-user settings section "State" of the main program (in place of the registry key
// tavlo\State: the file Tavlo/tavlo.ini of the user's settings folder, section "State"), and the
// saved position and size of windows, kept in twips as the stored values have always been.
#pragma once

#include <QWidget>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavlo::shell {

// The key path of the section.
inline constexpr std::string_view kStateKeyPath = "SOFTWARE\\Tavlo\\tavlo\\State";

// Stores the value's text under the key. A key may be any text: "/" and "\" (separators in
// settings files) are written escaped, so a window named after a program's path stays one key.
void saveState(std::string_view key, std::string_view value);
void saveState(std::string_view key, int64_t value);
// The stored text of the key, or the default when the key has no value.
std::string getState(std::string_view key, std::string_view defaultValue = {});
// True when the key holds a non-empty text.
bool isStateSaved(std::string_view key);

// Logs "Saving window state for <name> in registry" (DEVELOPER) and stores the window's top,
// left, height and width in twips under name & "WindowTop", "WindowLeft", "WindowHeight" and
// "WindowWidth"; a failing step is skipped.
void saveWindowState(std::string_view name, QWidget& window);
// Gives the window its stored position and size: never saved → its log line and the normal
// window state; a negative top or left → 0 with its log line; a height or width of 0 or less →
// 100 twips. Failures reach the caller.
void restoreWindowState(std::string_view name, QWidget& window);

// Twips (1/1440 inch) and pixels through the logical resolution of the window's screen.
int pixelsFromTwips(double twips, const QWidget* window, Qt::Orientation orientation);
int64_t twipsFromPixels(int pixels, const QWidget* window, Qt::Orientation orientation);

}  // namespace tavlo::shell
