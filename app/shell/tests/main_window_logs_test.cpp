// The main window's log list, the status bar's messages of the log, the message pop-up and the
// homed state, offscreen on the shell fixture's direct start with virtual motors: messages go
// through the library's real log (level -1, which the gate never passes, straight to the
// handler).
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <optional>

#include "app/editors/multi_motor_program_form.h"
#include "app/program/program_classes.h"
#include "app/shell/bgr_color.h"
#include "app/shell/log_entry_style.h"
#include "app/shell/log_message_window.h"
#include "app/shell/main_window.h"
#include "app/shell/main_window_controls.h"
#include "app/shell/qt_text.h"
#include "app/shell/service_locator.h"
#include "app/shell/shell_state.h"
#include "app/shell/state_settings.h"
#include "app/shell/status_panels.h"
#include "app/shell/window_registry.h"
#include "library/foundation/date_time.h"
#include "library/foundation/log.h"
#include "library/foundation/user.h"
#include "library/motorlink/calibration.h"
#include "platform/gui_thread_calls.h"
#include "testsupport/screenshot.h"
#include "testsupport/shell_fixture.h"

namespace tavlo::shell {
namespace {

using korrin::LogLevel::ALWAYS;
using korrin::LogLevel::DEVELOPER;
using korrin::LogLevel::DISPLAYONLY;
using korrin::LogLevel::Error;
using korrin::LogLevel::info;
using korrin::LogLevel::LOGWINDOW;
using korrin::LogLevel::TEMPORARY;
using korrin::LogLevel::UNDEFINED;
using korrin::LogLevel::WARNING;
using testing::ShellFixture;

korrin::Log& theLog() {
  return *shellState().serviceLocator->log();
}

// A message as the windows log it; level -1 never passes the gate, so it reaches the handler
// directly.
void logMessage(MainWindow& main, const std::string& message, int16_t level) {
  if (level == UNDEFINED)
    main.showLoggedMessage(message, level);
  else
    theLog().write(level, message);
}

QLabel& messagePanel(MainWindow& main) {
  return *statusPanel(*main.controls().statusBar, "message");
}

QListWidgetItem* lastEntry(MainWindow& main) {
  QListWidget& list = *main.controls().logList;
  return list.count() > 0 ? list.item(list.count() - 1) : nullptr;
}

// The item's colour as &HBBGGRR, or none for the list's default colour.
std::optional<uint32_t> entryColour(const QListWidgetItem& item) {
  const QVariant brush = item.data(Qt::ForegroundRole);
  if (!brush.isValid()) return std::nullopt;
  return bgrValue(brush.value<QBrush>().color());
}

class MainWindowLogsTest : public ::testing::Test {
 protected:
  MainWindowLogsTest() { program::registerProgramClasses(); }
  ~MainWindowLogsTest() override { unloadWindow(kLogMessageWindow); }
  ShellFixture fixture;
};

// Every level under every filter option: the entry (or none) with its colour and weight, the
// switch to "Logs", the status bar and the pop-up.
TEST_F(MainWindowLogsTest, EachLevelUnderEachFilter) {
  MainWindow& main = fixture.startDirectly({.motors = 2, .role = korrin::UserRoles::DEVELOPER});
  MainWindowControls& c = main.controls();
  struct Level {
    int16_t level;
    std::optional<uint32_t> colour;
    bool listed;  // a list entry at all (under "All")
  };
  const Level levels[] = {{UNDEFINED, std::nullopt, true},
                          {TEMPORARY, 0xFF0000, true},
                          {info, 0xC000, true},
                          {WARNING, 0x8080FF, true},
                          {Error, 0xFF, true},
                          {LOGWINDOW, std::nullopt, false},
                          {DISPLAYONLY, std::nullopt, false},
                          {DEVELOPER, 0x800080, true},
                          {ALWAYS, std::nullopt, true}};
  const struct {
    QRadioButton* option;
    std::vector<int16_t> passes;
  } options[] = {{c.optAll, {UNDEFINED, TEMPORARY, info, WARNING, Error, DEVELOPER, ALWAYS}},
                 {c.optInfo, {UNDEFINED, info, WARNING, Error, DEVELOPER, ALWAYS}},
                 {c.optWarn, {WARNING, Error, ALWAYS}},
                 {c.optError, {Error, ALWAYS}}};
  for (const auto& option : options) {
    option.option->click();
    for (const Level& l : levels) {
      const std::string text =
          "message " + std::to_string(l.level) + " under " + utf8(option.option->text());
      SCOPED_TRACE(text);
      c.logList->clear();
      c.tpTab->setCurrentIndex(kTeachPendantTab);
      c.tmrStatusDisplay->stop();
      messagePanel(main).setText("before");
      unloadWindow(kLogMessageWindow);

      logMessage(main, text, l.level);
      const bool listed =
          l.listed && std::ranges::find(option.passes, l.level) != option.passes.end();
      // (Loading the pop-up logs its own developer line.)
      const auto entries = c.logList->findItems(qtText(text), Qt::MatchExactly);
      ASSERT_EQ(entries.size(), listed ? 1 : 0);
      if (listed) {
        const QListWidgetItem& entry = *entries[0];
        EXPECT_EQ(utf8(entry.text()), text);
        EXPECT_EQ(entry.data(kLogLevelRole).toInt(), l.level);
        EXPECT_EQ(entryColour(entry), l.colour);
        EXPECT_EQ(entry.font().bold(), l.level == Error);
        EXPECT_TRUE(entry.toolTip().startsWith("Message received at "));
      }
      EXPECT_EQ(c.tpTab->currentIndex(), l.level == Error ? kLogsTab : kTeachPendantTab);
      EXPECT_EQ(utf8(messagePanel(main).text()), l.level == DISPLAYONLY ? text : "before");
      EXPECT_FALSE(c.tmrStatusDisplay->isActive()) << "a DISPLAYONLY message stays";
      QWidget* popUp = loadedWindow(kLogMessageWindow);
      EXPECT_EQ(popUp != nullptr, l.level == LOGWINDOW);
      if (popUp) {
        EXPECT_TRUE(popUp->isVisible());
        EXPECT_EQ(utf8(windowAs<LogMessageWindow>(*popUp).label().text()), text);
      }
    }
  }

  // Changing the filter leaves the listed entries.
  c.optAll->click();
  c.logList->clear();
  for (int16_t level : {TEMPORARY, info, WARNING, Error, DEVELOPER, ALWAYS})
    logMessage(main, "every level " + std::to_string(level), level);
  EXPECT_EQ(c.logList->count(), 6);
  c.optError->click();
  EXPECT_EQ(c.logList->count(), 6);
  logMessage(main, "an info under Error", info);
  EXPECT_EQ(c.logList->count(), 6);
  c.optAll->click();
  testing::keepScreenshot(main, "main-logs-every-level");
}

TEST_F(MainWindowLogsTest, AnErrorBringsTheLogsTabToTheFrontOverTheTeachPendant) {
  MainWindow& main = fixture.startDirectly({.motors = 2});
  MainWindowControls& c = main.controls();
  EXPECT_EQ(c.tpTab->currentIndex(), kTeachPendantTab);
  EXPECT_TRUE(c.optAll->isChecked()) << "selected at load";
  theLog().write(WARNING, "a warning");
  EXPECT_EQ(c.tpTab->currentIndex(), kTeachPendantTab);
  theLog().write(Error, "the motor stalled");
  EXPECT_EQ(c.tpTab->currentIndex(), kLogsTab);
  EXPECT_EQ(lastEntry(main)->text(), "the motor stalled");
}

// The list keeps 100 entries (1000 for the developer), the newest last and in view; the limit is
// read at every message; "Clear Logs" empties the list and keeps the filter and the limit.
TEST_F(MainWindowLogsTest, TheListKeepsItsLimitByRole) {
  MainWindow& main = fixture.startDirectly({.motors = 1});
  MainWindowControls& c = main.controls();
  c.tpTab->setCurrentIndex(kLogsTab);
  c.logList->clear();
  for (int i = 1; i <= 101; ++i)
    theLog().write(info, "line " + std::to_string(i));
  ASSERT_EQ(c.logList->count(), 100);
  EXPECT_EQ(c.logList->item(0)->text(), "line 2");
  EXPECT_EQ(lastEntry(main)->text(), "line 101");
  QApplication::processEvents();
  EXPECT_TRUE(c.logList->viewport()->rect().intersects(c.logList->visualItemRect(lastEntry(main))))
      << "the newest entry is scrolled into view";

  auto user = shellState().serviceLocator->user();
  user->setUserRole(korrin::UserRoles::DEVELOPER);
  for (int i = 102; i <= 1101; ++i)
    theLog().write(info, "line " + std::to_string(i));
  ASSERT_EQ(c.logList->count(), 1000);
  EXPECT_EQ(c.logList->item(0)->text(), "line 102");

  // Back to the operator: the next message counts with 100.
  user->setUserRole(korrin::UserRoles::OPERATOR);
  EXPECT_EQ(c.logList->count(), 1000);
  theLog().write(info, "line 1102");
  ASSERT_EQ(c.logList->count(), 100);
  EXPECT_EQ(c.logList->item(0)->text(), "line 1003");
  EXPECT_EQ(lastEntry(main)->text(), "line 1102");

  c.optWarn->click();
  QTest::mouseClick(c.cmdClearLogs, Qt::LeftButton);
  EXPECT_EQ(c.logList->count(), 0);
  EXPECT_TRUE(c.optWarn->isChecked());
  for (int i = 1; i <= 105; ++i)
    theLog().write(i % 2 ? WARNING : info, "after " + std::to_string(i));
  EXPECT_EQ(c.logList->count(), 53) << "53 warnings pass, the limit is 100";
}

// A DISPLAYONLY message stays without a countdown; a countdown already running still clears it;
// the countdown's end takes the picture, the text and the tip.
TEST_F(MainWindowLogsTest, DisplayOnlyMessagesInTheStatusBar) {
  MainWindow& main = fixture.startDirectly({.motors = 1});
  QTimer& countdown = *main.controls().tmrStatusDisplay;
  QLabel& panel = messagePanel(main);
  countdown.stop();
  theLog().write(DISPLAYONLY, "Moving to P1");
  EXPECT_EQ(panel.text(), "Moving to P1");
  EXPECT_TRUE(panel.toolTip().startsWith("Message received at "));
  EXPECT_FALSE(countdown.isActive());
  EXPECT_EQ(main.controls().logList->findItems("Moving to P1", Qt::MatchExactly).size(), 0);

  main.displayMessage("Diagnostics succeeded.", 10, false);
  theLog().write(DISPLAYONLY, "Moving to P2");
  EXPECT_EQ(panel.text(), "Moving to P2");
  ASSERT_TRUE(countdown.isActive()) << "the running countdown goes on";
  setPanelPicture(panel, "greenDV");
  QMetaObject::invokeMethod(&countdown, "timeout");
  EXPECT_EQ(panel.text(), "");
  EXPECT_EQ(panel.toolTip(), "");
  EXPECT_EQ(panelPictureKey(panel), "");
}

// The pop-up: on top of all windows, the message with the time of day; at load the status bar's
// message; its place kept under "LOGMESSAGE" across two loads.
TEST_F(MainWindowLogsTest, LogWindowMessagesShowThePopUp) {
  MainWindow& main = fixture.startDirectly({.motors = 1});
  main.displayMessage("Status before the pop-up", std::nullopt, false);
  auto& popUp = windowAs<LogMessageWindow>(loadWindow(kLogMessageWindow));
  EXPECT_EQ(popUp.label().text(), "Status before the pop-up");
  EXPECT_EQ(popUp.label().toolTip(), messagePanel(main).toolTip());
  EXPECT_FALSE(popUp.isVisible());
  unloadWindow(kLogMessageWindow);

  theLog().write(LOGWINDOW, "Insert the next part");
  QWidget* shown = loadedWindow(kLogMessageWindow);
  ASSERT_NE(shown, nullptr);
  const QTime after = QTime::currentTime();
  auto& window = windowAs<LogMessageWindow>(*shown);
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(window.isModal());
  EXPECT_EQ(window.windowTitle(), "Log Message");
  EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(window.label().text(), "Insert the next part");
  const QString tip = window.label().toolTip();
  EXPECT_TRUE(tip == "Message received at " + qtText(korrin::timeText(after)) ||
              tip == "Message received at " + qtText(korrin::timeText(after.addSecs(-1))))
      << utf8(tip) << ": the time of day only";
  EXPECT_EQ(window.label().palette().color(QPalette::Window), QColor(255, 255, 192));
  EXPECT_EQ(window.label().size(), window.size()) << "the label fills the window";
  EXPECT_TRUE(
      main.controls().logList->findItems("Insert the next part", Qt::MatchExactly).isEmpty());
  testing::keepScreenshot(window, "log-message-pop-up");

  // A second message replaces the first in the same window.
  theLog().write(LOGWINDOW, "Remove the part");
  EXPECT_EQ(loadedWindow(kLogMessageWindow), shown);
  EXPECT_EQ(window.label().text(), "Remove the part");

  window.move(120, 80);
  window.resize(300, 120);
  unloadWindow(kLogMessageWindow);
  EXPECT_TRUE(isStateSaved("LOGMESSAGEWindowHeight"));
  QWidget& again = loadWindow(kLogMessageWindow);
  EXPECT_EQ(again.pos(), QPoint(120, 80));
  EXPECT_EQ(again.size(), QSize(300, 120));
}

// A homing in virtual mode raises the calibration's event: every motor panel turns homed.
TEST_F(MainWindowLogsTest, AHomingTurnsEveryMotorPanelHomed) {
  MainWindow& main = fixture.startDirectly({.motors = 3, .types = {1, 2, 4}});
  const char* homed[] = {"greenDV", "greenVD", "greenOZ"};
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(
        panelPictureKey(*statusPanel(*main.controls().statusBar, "motor" + QString::number(i + 1))),
        QString(homed[i]).replace("green", "red"));
  auto calibration =
      std::dynamic_pointer_cast<korrin::Calibration>(shellState().serviceLocator->calibration());
  ASSERT_TRUE(calibration->homeMotor(0, -1, false, -1.0, -1.0));
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(
        panelPictureKey(*statusPanel(*main.controls().statusBar, "motor" + QString::number(i + 1))),
        homed[i]);
  calibration->invalidateHoming(2);
  EXPECT_EQ(panelPictureKey(*statusPanel(*main.controls().statusBar, "motor2")), "redVD");
}

// A Basic program in a program window logs from its own thread: its lines arrive in the list in
// the order logged, each before the log file has its line.
TEST_F(MainWindowLogsTest, AProgramWindowsLinesArriveInOrderBeforeTheirFileLines) {
  MainWindow& main = fixture.startDirectly({.motors = 1});
  tavlo::openGuiThreadCalls();
  tavlo::prepareGuiThreadCalls();
  QListWidget& list = *main.controls().logList;
  list.clear();
  std::vector<std::string> arrived;
  std::vector<bool> inFileOnArrival;
  QObject::connect(list.model(), &QAbstractItemModel::rowsInserted, &list,
                   [&](const QModelIndex&, int first, int) {
                     const std::string text = utf8(list.item(first)->text());
                     if (text.rfind("program line ", 0) != 0) return;
                     arrived.push_back(text);
                     inFileOnArrival.push_back(fixture.logText().find(text) != std::string::npos);
                   });
  fixture.library().folder().write(
      "programs/Logger.mmp",
      "Sub Main\r\n  Dim i As Integer\r\n  For i = 1 To 5\r\n"
      "    tavlo.LogMessage \"program line \" & i, 1\r\n  Next i\r\nEnd Sub\r\n");
  main.application()->spawnMMP(fixture.file("programs/Logger.mmp"), true, false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return arrived.size() == 5; }, 30000))
      << arrived.size() << " lines arrived";
  const std::vector<std::string> expected = {"program line 1", "program line 2", "program line 3",
                                             "program line 4", "program line 5"};
  EXPECT_EQ(arrived, expected);
  EXPECT_EQ(inFileOnArrival, std::vector<bool>(5, false));
  const std::string file = fixture.logText();
  for (const std::string& line : expected)
    EXPECT_NE(file.find(line), std::string::npos) << line << " is written after it was listed";
  main.application()->removeAllMMPForms();
}

}  // namespace
}  // namespace tavlo::shell
