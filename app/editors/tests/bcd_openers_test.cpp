// The main window's company button opens the real BCD windows, registered as the program's start
// registers them:
// the customer program of "brenik" in the BCD editor, and for "bcd" the new-BCD dialog, whose
// program then opens in the editor.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "app/editors/bcd_program_form.h"
#include "app/editors/bcd_windows.h"
#include "app/shell/main_window.h"
#include "app/shell/window_registry.h"
#include "testsupport/shell_fixture.h"

namespace tavlo::testing {
namespace {

// The open editor is unloaded before the three window kinds are removed by form name. The tests
// run this from a scope guard, so it also happens when an ASSERT leaves the test early, and one
// test's registrations do not reach the next.
void unregisterBcdWindows() {
  shell::unloadWindow(shell::kBcdEditorWindow);
  for (const shell::WindowKind* kind :
       {&shell::kBcdEditorWindow, &shell::kNewBcdWindow, &shell::kDatasetChooserWindow})
    shell::unregisterWindow(kind->formName);
}

// The result is null when no editor is loaded and also when the loaded window is of another class.
editors::BcdProgramForm* loadedEditor() {
  return dynamic_cast<editors::BcdProgramForm*>(shell::loadedWindow(shell::kBcdEditorWindow));
}

TEST(BcdOpeners, TheCustomerProgramOfBrenikOpensInTheEditor) {
  ShellFixture fixture;
  editors::registerBcdWindows();
  // Declared after the fixture, the guard is destroyed before it, so the windows are unloaded
  // while the fixture still exists.
  const auto unload = qScopeGuard(unregisterBcdWindows);
  const std::string program = fixture.file("programs/brenik.cus");
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before the button reads it.
  std::ofstream(program) << "1nodes.1dataset.root\r\n";
  shell::MainWindow& main = fixture.startDirectly({.motors = 3, .company = "brenik"});
  main.findChild<QAction*>("tbCompany")->trigger();
  editors::BcdProgramForm* editor = loadedEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(editor->fileName(), program);
  EXPECT_EQ(editor->windowTitle().toStdString(), program);
}

TEST(BcdOpeners, TheNewBcdDialogOfBcdCreatesAProgramAndOpensIt) {
  ShellFixture fixture;
  editors::registerBcdWindows();
  const auto unload = qScopeGuard(unregisterBcdWindows);
  shell::MainWindow& main = fixture.startDirectly({.motors = 3, .company = "bcd"});
  bool answered = false;
  // The dialog is modal: trigger() returns only once it is closed. The answer therefore has to be
  // queued beforehand and runs in the dialog's own event loop.
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog || dialog->objectName() != "frmBCD") return;
    answered = true;
    QTest::keyClicks(ShellFixture::control<QLineEdit>(dialog, "txtProgramName"), "station");
    QTest::mouseClick(ShellFixture::control<QPushButton>(dialog, "cmdCreate"), Qt::LeftButton);
  });
  main.findChild<QAction*>("tbCompany")->trigger();
  ASSERT_TRUE(answered);
  editors::BcdProgramForm* editor = loadedEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->isVisible());
  // The typed name "station" gives both the file station.bcd and a new path stored as BCD_station.
  EXPECT_EQ(editor->fileName(), fixture.file("programs/station.bcd"));
  EXPECT_EQ(fixture.sql("SELECT count(*) FROM Path WHERE pathName = 'BCD_station';"), "1\n");
}

}  // namespace
}  // namespace tavlo::testing
