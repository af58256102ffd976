// The screenshot helper of the window tests: with TAVLO_SCREENSHOT_DIR set, a named scene of a
// window is saved there as <scene>.png, for a person to look at; without it nothing is saved.
// Screenshots are never committed.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QString>
#include <QWidget>
#include <cstdlib>

namespace tavlo::testing {

// The folder screenshots go to, or the empty text when none is asked for.
inline QString screenshotFolder() {
  const char* folder = std::getenv("TAVLO_SCREENSHOT_DIR");
  return folder ? QString::fromLocal8Bit(folder) : QString();
}

// Saves the window as it looks now under the scene's name; true when a file was written.
inline bool keepScreenshot(QWidget& window, const QString& scene) {
  const QString folder = screenshotFolder();
  if (folder.isEmpty()) return false;
  // Pending layouts first, so the picture shows what a person would see.
  QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  return window.grab().save(folder + "/" + scene + ".png");
}

}  // namespace tavlo::testing
