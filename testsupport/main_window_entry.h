// Runs an entry of the main window as a user does: a toolbar entry by a click on its button, a
// menu entry (or an entry whose button is hidden) by its action; the events it posted run after.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QToolBar>

#include "app/shell/main_window.h"
#include "app/shell/main_window_controls.h"

namespace tavlo::testing {

inline void runMainWindowEntry(shell::MainWindow& main, const char* entry) {
  QAction* action = main.findChild<QAction*>(entry);
  ASSERT_NE(action, nullptr) << entry;
  QWidget* button = main.controls().tbMain->widgetForAction(action);
  if (button && button->isVisible())
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
  else
    action->trigger();
  QApplication::processEvents();
}

}  // namespace tavlo::testing
