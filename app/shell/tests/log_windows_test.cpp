// The floating log window, the about boxes and the test window that opens the Spanish box and
// the wizard, offscreen on the shell fixture's direct start; messages go through the library's
// real log.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <array>
#include <map>
#include <optional>

#include "app/program/program_classes.h"
#include "app/shell/about_lines.h"
#include "app/shell/about_window.h"
#include "app/shell/bgr_color.h"
#include "app/shell/debug_window.h"
#include "app/shell/floating_logs_window.h"
#include "app/shell/log_entry_style.h"
#include "app/shell/log_list_model.h"
#include "app/shell/main_window.h"
#include "app/shell/qt_text.h"
#include "app/shell/service_locator.h"
#include "app/shell/shell_state.h"
#include "app/shell/window_registry.h"
#include "library/foundation/date_time.h"
#include "library/foundation/log.h"
#include "platform/settings_store.h"
#include "testsupport/screenshot.h"
#include "testsupport/shell_fixture.h"

namespace tavlo::shell {
namespace {

using testing::keepScreenshot;
using testing::ShellFixture;

// Looks the log up afresh at each call and dereferences the locator without a check, so it may be
// called only once the fixture has started the shell.
korrin::Log& theLog() {
  return *shellState().serviceLocator->log();
}

// Each test starts the shell itself, with the motors and role it needs, then opens windows by
// their kind through the window registry. Windows left open are unloaded at the end, whatever the
// test did.
class LogWindowsTest : public ::testing::Test {
 protected:
  LogWindowsTest() { program::registerProgramClasses(); }
  // A destructor's body runs before the members are destroyed, so the windows go while the fixture
  // they depend on still exists. This also covers tests that an ASSERT ended early.
  ~LogWindowsTest() override {
    for (const WindowKind& kind :
         {kFloatingLogsWindow, kAboutWindow, kAboutSpanishWindow, kWizardWindow})
      unloadWindow(kind);
  }
  // Usable for the first opening and again after a close, when the registry no longer holds the
  // window.
  FloatingLogsWindow& showFloating() {
    return windowAs<FloatingLogsWindow>(showWindow(kFloatingLogsWindow, true));
  }
  ShellFixture fixture;
};

// Every level listed, no filter: levels 0 to 3 coloured (Error bold), the others default; the
// tip carries the time of day only.
TEST_F(LogWindowsTest, TheFloatingWindowListsEveryLevelColouredLikeTheMainList) {
  fixture.startDirectly({.motors = 1, .role = korrin::UserRoles::DEVELOPER});
  FloatingLogsWindow& window = showFloating();
  EXPECT_EQ(window.windowTitle(), "Current Logs");
  // An ordered map: messages are written and later checked in the same order, from -1 to 7. An
  // empty optional means that the entry carries no colour of its own.
  const std::map<int16_t, std::optional<uint32_t>> colours = {
      {-1, std::nullopt}, {0, 0xFF0000},     {1, 0xC000},       {2, 0x8080FF},    {3, 0xFF},
      {4, std::nullopt},  {5, std::nullopt}, {6, std::nullopt}, {7, std::nullopt}};
  for (const auto& [level, colour] : colours) {
    const std::string text = "level " + std::to_string(level);
    // Level -1 is handed straight to the window, while the other levels travel through the log and
    // so also exercise the window's listener.
    if (level < 0)
      window.showLoggedMessage(text, level);
    else
      theLog().write(level, text);
  }
  // Taken after the last message, so a message may belong to the second before. One logged at
  // 10:15:03.9 with this time at 10:15:04.1 has the tip 10:15:03, which is why the check below
  // also accepts one second less.
  const QTime after = QTime::currentTime();
  // (The main window's pop-up logs its own developer line, listed too.)
  std::vector<QModelIndex> rows;
  // Rows are picked by their text, since foreign lines may stand among them; their order in the
  // list is kept.
  for (int row = 0; row < window.entries().rowCount(); ++row)
    if (window.entries().index(row).data().toString().startsWith("level "))
      rows.push_back(window.entries().index(row));
  // Nine levels, -1 to 7. It must be an ASSERT because the loop below advances one iterator per
  // colour and would run past the end of a shorter list.
  ASSERT_EQ(rows.size(), 9u);
  auto index = rows.begin();
  for (const auto& [level, colour] : colours) {
    SCOPED_TRACE(level);
    EXPECT_EQ(utf8(index->data().toString()), "level " + std::to_string(level));
    EXPECT_EQ(index->data(kLogLevelRole).toInt(), level);
    const QVariant brush = index->data(Qt::ForegroundRole);
    // An invalid variant means that the model sets no brush, and is mapped to the empty optional
    // so that one comparison covers both cases.
    EXPECT_EQ(
        brush.isValid() ? std::optional(bgrValue(brush.value<QBrush>().color())) : std::nullopt,
        colour);
    const QVariant font = index->data(Qt::FontRole);
    // A row without a font of its own counts as not bold, so only level 3 has to supply one.
    EXPECT_EQ(font.isValid() && font.value<QFont>().bold(), level == 3);
    const QString tip = index->data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip == "Message received at " + qtText(korrin::timeText(after)) ||
                tip == "Message received at " + qtText(korrin::timeText(after.addSecs(-1))))
        << utf8(tip);
    ++index;
  }
  keepScreenshot(window, "floating-logs-every-level");
}

// No limit; "Clear Logs" empties the list; the window listens from its load to its closing, and
// opening it again starts empty.
TEST_F(LogWindowsTest, TheFloatingWindowKeepsEveryMessageUntilClearedOrClosed) {
  fixture.startDirectly({.motors = 1});
  // Counted before the window opens, because the log may have other listeners; the checks below
  // compare with this number and not with zero or one.
  const size_t listeners = theLog().messagedLogged.listenerCount();
  FloatingLogsWindow& window = showFloating();
  EXPECT_EQ(theLog().messagedLogged.listenerCount(), listeners + 1);
  // The remainder keeps the levels between 0 and 3: message 1 has level 1, message 4 has level 0.
  for (int i = 1; i <= 2000; ++i)
    theLog().write(i % 4, "message " + std::to_string(i));
  // The exact count means that nothing else may write to the log between the window's opening and
  // this point.
  ASSERT_EQ(window.entries().rowCount(), 2000);
  EXPECT_EQ(window.entries().index(0).data().toString(), "message 1");
  EXPECT_EQ(window.entries().index(1999).data().toString(), "message 2000");
  auto* list = ShellFixture::control<QAbstractItemView>(&window, "logList");
  // Lets pending layout and scrolling finish first, as the position of the last row is asked for
  // next.
  QApplication::processEvents();
  // Both rectangles are in viewport coordinates. An overlap is enough, so a partly visible last
  // row passes.
  EXPECT_TRUE(list->viewport()->rect().intersects(list->visualRect(window.entries().index(1999))))
      << "the newest entry is scrolled into view";

  QTest::mouseClick(ShellFixture::control<QPushButton>(&window, "cmdClearLogs"), Qt::LeftButton);
  EXPECT_EQ(window.entries().rowCount(), 0);
  // Clearing must drop the entries without ending the listening, so this message becomes the only
  // row.
  theLog().write(1, "after clearing");
  EXPECT_EQ(window.entries().rowCount(), 1);

  window.close();
  // Deferred deletions wait for an event loop that the test does not run, so they are sent by
  // hand. The window is destroyed here, and the reference to it must not be used afterwards.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(loadedWindow(kFloatingLogsWindow), nullptr);
  EXPECT_EQ(theLog().messagedLogged.listenerCount(), listeners);
  theLog().write(1, "while closed");
  EXPECT_EQ(showFloating().entries().rowCount(), 0) << "opened again, it starts empty";
}

// The controls keep their proportions: positions and sizes follow the window's ratios, fonts the
// smaller ratio; nothing changes while the window is minimised.
TEST_F(LogWindowsTest, TheFloatingWindowsControlsKeepTheirProportions) {
  fixture.startDirectly({.motors = 1});
  FloatingLogsWindow& window = showFloating();
  for (int i = 0; i < 6; ++i)
    theLog().write(static_cast<int16_t>(i % 4), "entry " + std::to_string(i));
  const QSize initial = window.size();
  // A control with the geometry and font size it had before any resizing, which is the base for
  // every comparison.
  struct Kept {
    QWidget* control;
    QRect geometry;
    double font;
  };
  std::vector<Kept> kept;
  for (const char* name : {"frmLogs", "logList", "cmdClearLogs"}) {
    auto* control = ShellFixture::control<QWidget>(&window, name);
    kept.push_back({control, control->geometry(), control->font().pointSizeF()});
  }
  // The factors are always relative to the initial size, never to the previous one, so rounding
  // cannot build up over several resizes. Geometry is in whole pixels, hence the tolerance: a
  // width of 101 halved is 50.5, and both 50 and 51 pass. Font sizes are fractional and must match
  // exactly.
  auto expectScaled = [&](double x, double y, const char* what) {
    SCOPED_TRACE(what);
    for (const Kept& k : kept) {
      SCOPED_TRACE(utf8(k.control->objectName()));
      const QRect g = k.control->geometry();
      EXPECT_NEAR(g.x(), k.geometry.x() * x, 0.5);
      EXPECT_NEAR(g.y(), k.geometry.y() * y, 0.5);
      EXPECT_NEAR(g.width(), k.geometry.width() * x, 0.5);
      EXPECT_NEAR(g.height(), k.geometry.height() * y, 0.5);
      EXPECT_DOUBLE_EQ(k.control->font().pointSizeF(), k.font * std::min(x, y));
    }
  };
  keepScreenshot(window, "floating-logs-design-size");

  // A factor of exactly 0.5 requires an even initial width and height, because sizes are whole
  // pixels.
  window.resize(initial / 2);
  expectScaled(0.5, 0.5, "half width and height");
  keepScreenshot(window, "floating-logs-half-size");
  // Computed from the initial size, although the window is now at half of it. The smaller factor
  // is 1, so the fonts return to their first size while the widths double.
  window.resize(initial.width() * 2, initial.height());
  expectScaled(2, 1, "double width");
  keepScreenshot(window, "floating-logs-double-width");

  // The events are processed after each change so that the window really handles the minimised
  // state. Scaling to that state's size would show up as wrong proportions after the restore.
  window.showMinimized();
  QApplication::processEvents();
  window.showNormal();
  QApplication::processEvents();
  expectScaled(2, 1, "minimised and restored");
}

TEST_F(LogWindowsTest, TheAboutBoxShowsProductVersionContactLinesAndTheWarning) {
  MainWindow& main = fixture.startDirectly({.motors = 1});
  // Both menu entries must lead to the same box. The second round needs the first box gone, which
  // the end of the loop ensures.
  for (const char* entry : {"mnuAbout", "mnuAbout2"}) {
    SCOPED_TRACE(entry);
    ShellFixture::control<QAction>(&main, entry)->trigger();
    QWidget* box = loadedWindow(kAboutWindow);
    // The box is dereferenced from here on, so a missing one has to end the test.
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    // Being modeless lets the trigger return at once, so the test can go on to examine the box.
    EXPECT_FALSE(qobject_cast<QDialog*>(box)->isModal());
    EXPECT_TRUE(QTest::qWaitForWindowActive(box, 5000)) << "shown with the focus";
    EXPECT_EQ(box->windowTitle(), "About Tavlo Operating Software");
    EXPECT_EQ(ShellFixture::control<QLabel>(box, "lblTitle")->text(), "Tavlo Operating Software");
    EXPECT_EQ(ShellFixture::control<QLabel>(box, "lblVersion")->text(),
              "Tavlo Operating Software v1.9.1");
    EXPECT_EQ(ShellFixture::control<QLabel>(box, "lblDisclaimer")->text(),
              "Warning: Electric slides may create rapid motion without warning.  Keep hands "
              "away while power is applied to avoid injury.");
    // Labels and lines are paired by index, "lblContact_0" with the first line, so the label names
    // must stay numbered from zero in the order of the list.
    for (size_t i = 0; i < contactLines().size(); ++i)
      EXPECT_EQ(
          utf8(ShellFixture::control<QLabel>(box, "lblContact_" + QString::number(i))->text()),
          contactLines()[i]);
    EXPECT_FALSE(ShellFixture::control<QLabel>(box, "picIcon")->pixmap().isNull());
    EXPECT_EQ(ShellFixture::control<QPushButton>(box, "cmdSysInfo")->text(), "&System Info...");
    keepScreenshot(*box, "about");
    auto* ok = ShellFixture::control<QPushButton>(box, "cmdOK");
    EXPECT_EQ(ok->text(), "OK");
    QTest::mouseClick(ok, Qt::LeftButton);
    // Carries out the deletion that closing only scheduled, so that the next menu entry has to
    // create a new box.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(loadedWindow(kAboutWindow), nullptr) << "OK closes it";
  }
}

// The test window opens the Spanish box (fixed texts, trailing blanks included) and the wizard.
TEST_F(LogWindowsTest, TheTestWindowOpensTheSpanishAboutBoxAndTheWizard) {
  fixture.startDirectly({.motors = 1});
  // Lives on the stack and outside the registry, so it is destroyed at the end of the test, while
  // the windows it opened wait for the fixture class's destructor.
  DebugWindow debug;
  debug.show();
  EXPECT_EQ(debug.objectName(), "frmDebug");
  QTest::mouseClick(ShellFixture::control<QPushButton>(&debug, "cmdLaunchWizard"), Qt::LeftButton);
  QWidget* wizard = loadedWindow(kWizardWindow);
  ASSERT_NE(wizard, nullptr);
  EXPECT_TRUE(wizard->isVisible());
  EXPECT_EQ(wizard->windowTitle(), "Tavlo Wizard");

  auto* spanishButton = ShellFixture::control<QPushButton>(&debug, "cmdSpanishAbout");
  EXPECT_EQ(spanishButton->text(), "Spanish About");
  QTest::mouseClick(spanishButton, Qt::LeftButton);
  QWidget* box = loadedWindow(kAboutSpanishWindow);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(box->windowTitle(), "Acerca de Tavlo Software Operador");
  EXPECT_EQ(ShellFixture::control<QLabel>(box, "lblVersion")->text(),
            "Tavlo 1.6.0 Operador de Software");
  // Texts with accented letters are compared as UTF-8 bytes, the form of the literals in this
  // source. The blank at the end is part of the expected text.
  EXPECT_EQ(utf8(ShellFixture::control<QLabel>(box, "lblDisclaimer")->text()),
            "La advertencia: los resbaladeros Eléctricos pueden crear el movimiento rápido sin la "
            "advertencia. Mantenga manos lejos mientras el poder se aplica para evitar la "
            "herida. ");
  EXPECT_EQ(ShellFixture::control<QPushButton>(box, "cmdOK")->text(), "BUENO");
  EXPECT_EQ(utf8(ShellFixture::control<QPushButton>(box, "cmdSysInfo")->text()),
            "&La Información del sistema.. ");
  EXPECT_EQ(utf8(ShellFixture::control<QLabel>(box, "lblTitle")->text()), spanishTitle());
  // The same numbered label names as in the English box, but matched with the Spanish list of
  // lines.
  for (size_t i = 0; i < spanishContactLines().size(); ++i)
    EXPECT_EQ(utf8(ShellFixture::control<QLabel>(box, "lblContact_" + QString::number(i))->text()),
              spanishContactLines()[i]);
  keepScreenshot(*box, "about-spanish");
  keepScreenshot(debug, "debug-window");
}

// "System Info" in both boxes: the box of the UI services without a machine-wide tool, the
// tool's start when "PATH" names one machine-wide.
TEST_F(LogWindowsTest, SystemInfoStartsTheToolAnAdministratorNamed) {
  fixture.startDirectly({.motors = 1});
  for (const WindowKind& kind : {kAboutWindow, kAboutSpanishWindow}) {
    SCOPED_TRACE(kind.formName);
    auto* sysInfo = ShellFixture::control<QPushButton>(&showWindow(kind), "cmdSysInfo");
    // Cleared after the window is shown, so that only what the click causes is counted.
    fixture.ui().clearCalls();
    QTest::mouseClick(sysInfo, Qt::LeftButton);
    auto calls = fixture.ui().calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, "messageBox");
    EXPECT_EQ(calls[0].text, "System Information Is Unavailable At This Time");
    EXPECT_EQ(calls[0].title, "Tavlo Operating Software");
  }
  {
    // The key lives in its own block, so it is closed before the boxes are used again. The sync
    // writes the value out first, and an ASSERT guards it because the second loop means nothing
    // without that value.
    SettingsKey key =
        SettingsStore::create("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", SettingsScope::Machine);
    key.setText("PATH", "/opt/tools/sysinfo");
    ASSERT_TRUE(key.sync());
  }
  // Nothing has closed the boxes since the first loop; only the setting differs, and the same
  // click must now have the other result.
  for (const WindowKind& kind : {kAboutWindow, kAboutSpanishWindow}) {
    SCOPED_TRACE(kind.formName);
    auto* sysInfo = ShellFixture::control<QPushButton>(&showWindow(kind), "cmdSysInfo");
    fixture.ui().clearCalls();
    // Queued before the click, so that the headless services have an exit code ready when the
    // start is requested.
    fixture.ui().queueProcessExit(0);
    QTest::mouseClick(sysInfo, Qt::LeftButton);
    auto calls = fixture.ui().calls();
    // Exactly one call: the start of the tool comes without a message box beside it.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, "startProcess");
    // The stored text is passed on whole as the program, with nothing split off into arguments.
    EXPECT_EQ(calls[0].text, "/opt/tools/sysinfo");
    EXPECT_TRUE(calls[0].args.empty());
  }
}

}  // namespace
}  // namespace tavlo::shell
