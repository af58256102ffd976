// The "State" section through the platform's settings store, and the window-state functions.
#include "app/shell/state_settings.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

#include "app/shell/shell_state.h"
#include "library/foundation/log.h"
#include "platform/settings_store.h"
#include "platform/value_rules.h"

namespace tavlo::shell {
namespace {

// A key as the settings file stores it: "%", "/" and "\" escaped.
std::string storedKey(std::string_view key) {
  // Escaping "%" as well keeps different keys apart: "a/b" is stored as "a%2Fb", while a key that
  // already reads "a%2Fb" becomes "a%252Fb".
  std::string stored;
  for (char c : key) {
    if (c == '%')
      stored += "%25";
    else if (c == '/')
      stored += "%2F";
    else if (c == '\\')
      stored += "%5C";
    else
      stored += c;
  }
  return stored;
}

// Falls back from the window's screen to the primary screen and then to 96. The result is always
// above 0, which twipsFromPixels relies on when it divides by it.
double logicalDpi(const QWidget* window, Qt::Orientation orientation) {
  const QScreen* screen = window ? window->screen() : nullptr;
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return 96.0;
  const double dpi =
      orientation == Qt::Horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY();
  return dpi > 0 ? dpi : 96.0;
}

void saveTwips(std::string_view key, int pixels, const QWidget& window,
               Qt::Orientation orientation) {
  try {
    saveState(key, twipsFromPixels(pixels, &window, orientation));
  } catch (...) {
    // A step that fails is skipped; the next one runs.
  }
}

}  // namespace

int pixelsFromTwips(double twips, const QWidget* window, Qt::Orientation orientation) {
  // At 96 dpi a pixel is 15 twips, so 1500 twips give 1500 * 96 / 1440 = 100 pixels.
  return static_cast<int>(std::lround(twips * logicalDpi(window, orientation) / 1440.0));
}

int64_t twipsFromPixels(int pixels, const QWidget* window, Qt::Orientation orientation) {
  return std::llround(pixels * 1440.0 / logicalDpi(window, orientation));
}

void saveState(std::string_view key, std::string_view value) {
  // The settings file is written with a disk sync; a value that is already stored is left be.
  if (const auto stored = SettingsStore::open(kStateKeyPath, SettingsScope::User)) {
    // A key without a value compares unequal even to an empty text, so storing an empty text for
    // the first time still writes it.
    if (stored->text(storedKey(key)) == value) return;
  }
  SettingsKey settings = SettingsStore::create(kStateKeyPath, SettingsScope::User);
  settings.setText(storedKey(key), value);
  settings.sync();
}

void saveState(std::string_view key, int64_t value) {
  // The number becomes a std::string, which selects the text overload; the call does not come back
  // here.
  saveState(key, std::to_string(value));
}

std::string getState(std::string_view key, std::string_view defaultValue) {
  const auto settings = SettingsStore::open(kStateKeyPath, SettingsScope::User);
  // A section that cannot be opened and a key that is missing both give the default.
  if (!settings) return std::string(defaultValue);
  return settings->text(storedKey(key)).value_or(std::string(defaultValue));
}

bool isStateSaved(std::string_view key) {
  // A missing key and one stored with an empty text look the same here.
  return !getState(key).empty();
}

void saveWindowState(std::string_view name, QWidget& window) {
  const std::string n(name);
  // A failure to log must not keep the position and size from being saved.
  try {
    shellLog(korrin::LogLevel::DEVELOPER, "Saving window state for " + n + " in registry");
  } catch (...) {
  }
  // pos() includes the window frame and size() excludes it; move() and resize() in
  // restoreWindowState follow the same conventions, so the values fit back without correction.
  const QPoint position = window.pos();
  const QSize size = window.size();
  saveTwips(n + "WindowTop", position.y(), window, Qt::Vertical);
  saveTwips(n + "WindowLeft", position.x(), window, Qt::Horizontal);
  saveTwips(n + "WindowHeight", size.height(), window, Qt::Vertical);
  saveTwips(n + "WindowWidth", size.width(), window, Qt::Horizontal);
}

void restoreWindowState(std::string_view name, QWidget& window) {
  const std::string n(name);
  // The height stands for the whole set: without it the other three values are ignored, even if
  // they are stored.
  if (!isStateSaved(n + "WindowHeight")) {
    shellLog(korrin::LogLevel::DEVELOPER, "Couldn't get window state for " + n + " in registry");
    window.setWindowState(Qt::WindowNoState);
    return;
  }
  // Top and left: a negative value is put back on the screen's edge.
  auto coordinate = [&](const std::string& valueName, Qt::Orientation orientation) {
    const std::string stored = getState(n + valueName);
    const double twips = val(stored);
    // The sign is tested in twips, before rounding: at 96 dpi a stored -5 would round to 0 pixels,
    // yet it still takes this branch and is logged.
    if (twips < 0) {
      shellLog(korrin::LogLevel::DEVELOPER,
               valueName + " for " + n + " is " + stored + ". Setting to 0");
      return 0;
    }
    return pixelsFromTwips(twips, &window, orientation);
  };
  // Height and width: 0 or less gives 100 twips.
  auto length = [&](const std::string& valueName, Qt::Orientation orientation) {
    const double twips = val(getState(n + valueName));
    // At 96 dpi the substitute of 100 twips comes to 7 pixels, so the size stays above zero.
    return pixelsFromTwips(twips > 0 ? twips : 100.0, &window, orientation);
  };
  const int top = coordinate("WindowTop", Qt::Vertical);
  const int left = coordinate("WindowLeft", Qt::Horizontal);
  const int height = length("WindowHeight", Qt::Vertical);
  const int width = length("WindowWidth", Qt::Horizontal);
  // The window is touched only after all four values are read, so a failure while reading leaves
  // it where it was.
  window.move(left, top);
  window.resize(width, height);
}

}  // namespace tavlo::shell
