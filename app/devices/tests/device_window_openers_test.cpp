// The servo gain window, the velocity recorder and the unit calculator as the program registers
// them, opened through the main window's toolbar and menus on the shell fixture's direct start.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QScopeGuard>

#include "app/devices/servo_gain_window.h"
#include "app/program/program_classes.h"
#include "app/shell/main_window.h"
#include "app/shell/window_registry.h"
#include "testsupport/main_window_entry.h"
#include "testsupport/shell_fixture.h"

namespace tavlo::devices {
namespace {

using testing::ShellFixture;

using testing::runMainWindowEntry;

// The caller must keep the returned guard in a named variable, or the clean-up runs at once. Both
// tests declare it after the fixture, so it is destroyed first and the windows go while the shell
// still stands.
auto unregisterAtEnd() {
  return qScopeGuard([] {
    for (const shell::WindowKind& kind :
         {shell::kCalculatorWindow, shell::kVelocityRecorderWindow, shell::kTunerWindow}) {
      // The window is unloaded while its kind is still registered; only then is the form name
      // given up.
      shell::unloadWindow(kind);
      shell::unregisterWindow(kind.formName);
    }
  });
}

TEST(DeviceWindowOpeners, TheCalculatorAndTheVelocityRecorderOpenModeless) {
  ShellFixture fixture;
  program::registerProgramClasses();
  const auto unregister = unregisterAtEnd();
  shell::MainWindow& main = fixture.startDirectly({.motors = 2, .types = {1, 4}});
  runMainWindowEntry(main, "tbCalculator");
  QWidget* calculator = shell::loadedWindow(shell::kCalculatorWindow);
  ASSERT_NE(calculator, nullptr);
  EXPECT_TRUE(calculator->isVisible());
  EXPECT_EQ(calculator->windowTitle(), "Unit Conversion Calculator");
  // The fixture starts two motors, types 1 and 4, and the calculator must list both.
  EXPECT_EQ(ShellFixture::control<QComboBox>(calculator, "cmbMotors")->count(), 2);
  runMainWindowEntry(main, "mnuDebug");
  QWidget* recorder = shell::loadedWindow(shell::kVelocityRecorderWindow);
  ASSERT_NE(recorder, nullptr);
  EXPECT_TRUE(recorder->isVisible());
  EXPECT_EQ(recorder->windowTitle(), "Velocity Profile");
  runMainWindowEntry(main, "mnuDebug");
  // Comparing the pointers shows that the second click reuses the loaded window instead of
  // replacing it.
  EXPECT_EQ(shell::loadedWindow(shell::kVelocityRecorderWindow), recorder) << "one recorder";
}

TEST(DeviceWindowOpeners, TuningOpensTheServoGainWindowModalOverTheMainWindow) {
  ShellFixture fixture;
  program::registerProgramClasses();
  const auto unregister = unregisterAtEnd();
  shell::MainWindow& main = fixture.startDirectly({.motors = 2, .emulated = true});
  // Both start values fail the expectations below, so a window that never appears cannot pass
  // unnoticed.
  int motors = -1;
  bool modal = false;
  // The handler must be in place before the menu entry runs, and it closes the window itself
  // because nobody else would end the modal window.
  fixture.onWindow("frmTuner", [&](QWidget* window) {
    modal = dynamic_cast<ServoGainWindow*>(window) != nullptr && window->isModal() &&
            window->parentWidget() == &main;
    motors = ShellFixture::control<QComboBox>(window, "cmbMotors")->count();
    window->close();
  });
  runMainWindowEntry(main, "mnuTuneMotors");
  EXPECT_TRUE(modal);
  EXPECT_EQ(motors, 2);
}

}  // namespace
}  // namespace tavlo::devices
