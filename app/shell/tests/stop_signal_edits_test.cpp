// A stop signal while a program editor holds unsaved edits, run in process on the real windows
// with the program's own start: the user's file stays byte for byte as it was, the edits go to
// a side copy beside it (never over an existing file) that the log names, and a question box
// that is open when the signal comes is closed, so the program ends.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <fstream>

#include "app/program/program_classes.h"
#include "app/shell/application.h"
#include "app/shell/main_window.h"
#include "app/shell/program_windows.h"
#include "app/shell/stop_signals.h"
#include "app/shell/threaded_window.h"
#include "platform/ui/qt_ui_services.h"
#include "testsupport/shell_fixture.h"
#include "testsupport/temp_library.h"

namespace tavlo::shell {
namespace {

using testing::ShellFixture;

void writeAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

void logIn(QWidget* login) {
  ShellFixture::control<QComboBox>(login, "cmbSimulation")->setCurrentIndex(1);
  QTest::keyClicks(ShellFixture::control<QLineEdit>(login, "txtUserName"), ShellFixture::kExpert);
  QTest::keyClicks(ShellFixture::control<QLineEdit>(login, "txtPassword"),
                   ShellFixture::kExpertPassword);
  QTest::mouseClick(ShellFixture::control<QPushButton>(login, "cmdOK"), Qt::LeftButton);
}

// The editor window of the program file, opened as the main window opens it.
QWidget* openEditor(MainWindow& main, const std::string& file) {
  const std::shared_ptr<Application> application = main.application();
  if (file.ends_with(".smp")) {
    application->spawnSMP(file);
    return &application->singleMotorWindows().at(0)->widget();
  }
  application->spawnMMP(file, false, false);
  return &application->threadedWindows().at(0)->window()->widget();
}

// Types at the end of the editor's text, as a user does.
void typeAtTheEnd(QWidget* editor, const QString& text) {
  auto* area = editor->findChild<QPlainTextEdit*>(
      editor->objectName() == "frmSingleMotorProgramming" ? "smIDE" : "txtProgram");
  ASSERT_NE(area, nullptr);
  area->moveCursor(QTextCursor::End);
  QTest::keyClicks(area, text);
}

TEST(StopSignal, UnsavedEditsGoToASideCopyAndTheFileStaysAsItWas) {
  const struct {
    const char* name;
    const char* file;
    // The question whether to save is open when the signal comes.
    bool boxOpen;
    // A file of the side copy's first name (Edit.unsaved.mmp) exists already.
    bool sideNameTaken;
    const char* sideCopy;
  } cases[] = {
      {"program window", "Edit.mmp", false, false, "Edit.unsaved.mmp"},
      {"program window, side name taken", "Edit.mmp", false, true, "Edit.unsaved-2.mmp"},
      {"program window, box open", "Edit.mmp", true, false, "Edit.unsaved.mmp"},
      {"single-motor editor", "Edit_1.smp", false, false, "Edit_1.unsaved.smp"},
      {"single-motor editor, box open", "Edit_1.smp", true, false, "Edit_1.unsaved.smp"},
  };
  const std::string original = "Sub Main\r\n  Debug.Print \"as saved\"\r\nEnd Sub\r\n";
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const std::shared_ptr<tavlo::UiServices> previousUi = tavlo::uiServices();
    {
      ShellFixture fixture;
      program::registerProgramClasses();
      const std::string file = fixture.file(std::string("programs/") + test.file);
      writeAll(file, original);
      const std::string takenSide = fixture.file("programs/Edit.unsaved.mmp");
      if (test.sideNameTaken) writeAll(takenSide, "an older side copy");

      fixture.onWindow("frmLogin", logIn);
      bool boxSeen = false;
      fixture.onWindow("frmMain", [&](QWidget* window) {
        QWidget* editor = openEditor(static_cast<MainWindow&>(*window), file);
        typeAtTheEnd(editor, "Rem edited");
        if (!test.boxOpen) {
          std::raise(SIGTERM);
          return;
        }
        // Real boxes: the closing asks whether to save, and the signal comes while it waits.
        tavlo::setUiServices(std::make_shared<tavlo::QtUiServices>());
        auto* poll = new QTimer(editor);
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, [poll, &boxSeen] {
          if (!qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) return;
          poll->stop();
          boxSeen = true;
          std::raise(SIGTERM);
        });
        poll->start();
        editor->close();
      });
      QElapsedTimer elapsed;
      elapsed.start();
      EXPECT_EQ(fixture.run(fixture.options(), std::chrono::seconds(20)),
                StopSignals::exitStatus(SIGTERM));
      EXPECT_LT(elapsed.elapsed(), 5000) << "the program ends within a few seconds";
      EXPECT_EQ(boxSeen, test.boxOpen);

      EXPECT_EQ(testing::TempLibrary::readAll(file), original) << "the file is as it was";
      const std::string side = fixture.file(std::string("programs/") + test.sideCopy);
      EXPECT_EQ(testing::TempLibrary::readAll(side), original + "Rem edited");
      if (test.sideNameTaken) {
        EXPECT_EQ(testing::TempLibrary::readAll(takenSide), "an older side copy");
      }
      const std::string log = fixture.logText();
      EXPECT_NE(log.find("The program is ending: the unsaved changes of " + file +
                         " were kept in " + side + "; the file was left as it was."),
                std::string::npos)
          << log;
      EXPECT_EQ(log.find("that waited for a user was closed as Cancel.") != std::string::npos,
                test.boxOpen)
          << log;
    }
    tavlo::setUiServices(previousUi);
  }
}

}  // namespace
}  // namespace tavlo::shell
