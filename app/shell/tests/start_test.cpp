// The interactive start of the main program, run in process offscreen on the real windows:
// splash, login, Application, main window, closing; cancelling and failed starts; and the
// executable itself.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include "app/shell/main_program.h"
#include "app/shell/status_panels.h"
#include "testsupport/shell_fixture.h"

namespace tavlo::shell {
namespace {

using testing::ShellFixture;

// Types a name and password into the login dialog and presses OK, as a user does.
void logIn(QWidget* login, const char* name, const char* password) {
  QTest::keyClicks(ShellFixture::control<QLineEdit>(login, "txtUserName"), name);
  QTest::keyClicks(ShellFixture::control<QLineEdit>(login, "txtPassword"), password);
  QTest::mouseClick(ShellFixture::control<QPushButton>(login, "cmdOK"), Qt::LeftButton);
}

void chooseVirtualMotors(QWidget* login, int motors) {
  ShellFixture::control<QComboBox>(login, "cmbSimulation")->setCurrentIndex(motors);
}

// The positions of the lines in the log, in the order given; npos for a missing line.
std::vector<size_t> positions(const std::string& log, const std::vector<std::string>& lines) {
  std::vector<size_t> found;
  for (const std::string& line : lines)
    found.push_back(log.find(line));
  return found;
}

TEST(InteractiveStart, VirtualMotorsReachTheMainWindowAndClosingEndsTheProgram) {
  ShellFixture f;
  bool splashGone = false;
  f.onWindow("frmLogin", [&](QWidget* login) {
    splashGone = ShellFixture::findWindow("frmSplash") == nullptr;
    chooseVirtualMotors(login, 3);
    logIn(login, ShellFixture::kDeveloper, ShellFixture::kDeveloperPassword);
  });
  bool mainShown = false;
  std::string caption;
  f.onWindow("frmMain", [&](QWidget* main) {
    mainShown = true;
    caption = main->windowTitle().toStdString();
    main->close();
  });
  EXPECT_EQ(f.run(), kExitSuccess);
  EXPECT_TRUE(splashGone);
  EXPECT_TRUE(mainShown);
  EXPECT_EQ(caption, "Tavlo Operating Software");

  const std::string log = f.logText();
  const auto at = positions(log, {"Loading SMP syntax file...", "Trying to connect to motors...",
                                  "Terminating Application", "Unloading form frmMain"});
  for (size_t p : at)
    EXPECT_NE(p, std::string::npos);
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << log;
  EXPECT_EQ(f.configValue("softwareMotors"), "3");
  // Nothing is left: no window, no shell state.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
  EXPECT_EQ(shellState().serviceLocator, nullptr);
  // The main window raised the process to the high priority class.
  ASSERT_FALSE(f.priorities().calls.empty());
  EXPECT_EQ(f.priorities().calls.back().second, -10);
  EXPECT_NE(log.find("Increased the process priority to 128"), std::string::npos);
}

TEST(InteractiveStart, TheMainWindowComesBackWhereItWasClosed) {
  ShellFixture f;
  for (int start = 0; start < 2; ++start) {
    f.onWindow("frmLogin", [&](QWidget* login) {
      chooseVirtualMotors(login, 2);
      logIn(login, ShellFixture::kExpert, ShellFixture::kExpertPassword);
    });
    QRect geometry;
    f.onWindow("frmMain", [&](QWidget* main) {
      if (start == 0) {
        main->move(123, 77);
        main->resize(800, 560);
      }
      geometry = QRect(main->pos(), main->size());
      main->close();
    });
    EXPECT_EQ(f.run(), kExitSuccess);
    EXPECT_EQ(geometry, QRect(123, 77, 800, 560)) << "start " << start;
  }
}

TEST(InteractiveStart, CancellingTheLoginEndsTheProgramWithoutApplication) {
  ShellFixture f;
  f.onWindow("frmLogin", [](QWidget* login) {
    QTest::mouseClick(ShellFixture::control<QPushButton>(login, "cmdCancel"), Qt::LeftButton);
  });
  bool mainShown = false;
  f.onWindow("frmMain", [&](QWidget*) { mainShown = true; });
  EXPECT_EQ(f.run(), kExitSuccess);
  EXPECT_FALSE(mainShown);
  EXPECT_EQ(f.logText().find("Trying to connect to motors..."), std::string::npos);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

TEST(InteractiveStart, ClosingTheLoginDialogEndsTheProgram) {
  ShellFixture f;
  f.onWindow("frmLogin", [](QWidget* login) { login->close(); });
  EXPECT_EQ(f.run(), kExitSuccess);
  EXPECT_EQ(f.logText().find("Trying to connect to motors..."), std::string::npos);
}

TEST(InteractiveStart, AMissingColouringFileFailsBeforeTheSplash) {
  ShellFixture f;
  std::filesystem::remove(f.file("data/smp_syntax.txt"));
  bool splashSeen = false;
  f.onWindow("frmSplash", [&](QWidget*) { splashSeen = true; });
  EXPECT_EQ(f.run(), kExitFailure);
  EXPECT_FALSE(splashSeen);
  const std::string log = f.logText();
  EXPECT_NE(log.find("Loading SMP syntax file..."), std::string::npos);
  EXPECT_NE(log.find("Error starting the application -> File not found"), std::string::npos);
}

TEST(InteractiveStart, WordsOnTheCommandLineAskForBatchModeWhichIsNotAvailable) {
  ShellFixture f;
  ProgramOptions o = f.options();
  o.arguments = {"first.mmp", "second.mmp"};
  bool loginSeen = false;
  f.onWindow("frmLogin", [&](QWidget* login) {
    loginSeen = true;
    login->close();
  });
  EXPECT_EQ(f.run(o), kExitFailure);
  EXPECT_FALSE(loginSeen);
  EXPECT_NE(f.logText().find("Batch mode is not available"), std::string::npos);
}

TEST(CommandLine, WordsAreSplitAtEveryBlank) {
  using Words = std::vector<std::string>;
  EXPECT_EQ(commandLineWords({}), Words{});
  EXPECT_EQ(commandLineWords({""}), Words{});
  EXPECT_EQ(commandLineWords({"a.mmp", "b.mmp"}), (Words{"a.mmp", "b.mmp"}));
  EXPECT_EQ(commandLineWords({"a b.mmp"}), (Words{"a", "b.mmp"}));
  EXPECT_EQ(commandLineWords({"a", ""}), (Words{"a", ""}));
  EXPECT_EQ(processMarkerCaption(1234), "RudezezirAzozProcessWindow1234");
}

TEST(Executable, AProgramFolderWithoutTheColouringFileEndsWithAFailure) {
  testing::TempFolder home;
  testing::ScopedSettingsFolders settings;
  std::filesystem::create_directories(home.file("data"));
  std::filesystem::copy_file(ShellFixture::shippedDataFile("data.mdb"), home.file("data/data.mdb"));
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TAVLO_HOME", QString::fromStdString(home.path().string()));
  env.insert("QT_QPA_PLATFORM", "offscreen");
  program.setProcessEnvironment(env);
  program.start(QCoreApplication::applicationDirPath() + "/tavlo", {});
  ASSERT_TRUE(program.waitForStarted(10000));
  ASSERT_TRUE(program.waitForFinished(60000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_NE(program.exitCode(), 0);
  const std::string log = testing::TempLibrary::readAll(home.file("logs/logs.txt"));
  EXPECT_NE(log.find("Error starting the application -> File not found"), std::string::npos);
}

}  // namespace
}  // namespace tavlo::shell
