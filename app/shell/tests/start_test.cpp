// The interactive start of the main program, run in process offscreen on the real windows:
// splash, login, Application, main window, closing; cancelling and failed starts; and the
// executable itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <fstream>

#include "app/editors/keyword_colouring.h"
#include "app/editors/syntax_file.h"
#include "app/program/main_program.h"
#include "app/program/program_classes.h"
#include "app/program/window_system.h"
#include "app/shell/state_settings.h"
#include "app/shell/status_panels.h"
#include "app/shell/version_info.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/icommunication.h"
#include "testsupport/motor_chain_emulator.h"
#include "testsupport/resident_memory.h"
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
  int motorsFound = 0;
  QString message;
  QString messageTip;
  f.onWindow("frmMain", [&](QWidget* main) {
    mainShown = true;
    caption = main->windowTitle().toStdString();
    motorsFound = shellState().linearSlides->motors()->count();
    // The status message as the operator sees it once the window is up.
    QLabel* panel = statusPanel(*static_cast<QMainWindow*>(main)->statusBar(), "message");
    message = panel->text();
    messageTip = panel->toolTip();
    main->findChild<QAction*>("tbStop")->trigger();
    ShellFixture::closeAndLogOut(main);
  });
  EXPECT_EQ(f.run(), kExitSuccess);
  for (const auto& call : f.ui().calls())
    EXPECT_NE(call.kind, "messageBox") << "Stop failed on the simulated motors: " << call.text;
  EXPECT_TRUE(splashGone);
  EXPECT_TRUE(mainShown);
  // The developer's caption names the version and the GUI thread.
  EXPECT_EQ(caption, "Tavlo Operating Software v1.9.1[Thread=" + std::to_string(::gettid()) + "]");
  EXPECT_EQ(message, "3 Motors found.");
  EXPECT_TRUE(messageTip.startsWith("Message received at ")) << messageTip.toStdString();

  const std::string log = f.logText();
  const auto at = positions(
      log, {"Loading SMP syntax file...", "Trying to connect to motors...", "Connected to motors.",
            "Program Tavlo Operating Software v1.9.1/12 started at ", "Terminating Application",
            "Unloading form frmMain"});
  for (size_t p : at)
    EXPECT_NE(p, std::string::npos);
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << log;
  EXPECT_EQ(f.configValue("softwareMotors"), "3");
  EXPECT_EQ(motorsFound, 3) << "three simulated motors";
  EXPECT_EQ(log.find("Got error -> "), std::string::npos) << log;
  // Nothing is left: no window, no shell state.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
  EXPECT_EQ(shellState().serviceLocator, nullptr);
  // The main window raised the process to the high priority class.
  ASSERT_FALSE(f.priorities().calls.empty());
  EXPECT_EQ(f.priorities().calls.back().second, -10);
  EXPECT_NE(log.find("Increased the process priority to 128"), std::string::npos);
}

// Virtual motors take the mute of simulated motion from the user's "State" value.
TEST(InteractiveStart, VirtualMotorsTakeTheMuteFromTheUsersState) {
  const struct {
    const char* state;  // null: never saved
    bool muted;
  } table[] = {{"1", true}, {"0", false}, {nullptr, false}};
  for (const auto& row : table) {
    SCOPED_TRACE(row.state ? row.state : "(not saved)");
    ShellFixture f;
    if (row.state) saveState("simulationMute", row.state);
    f.onWindow("frmLogin", [&](QWidget* login) {
      chooseVirtualMotors(login, 3);
      logIn(login, ShellFixture::kExpert, ShellFixture::kExpertPassword);
    });
    bool muted = !row.muted;
    bool simulation = false;
    f.onWindow("frmMain", [&](QWidget* main) {
      muted = f.library().library().flags().simulationMute;
      simulation = f.library().library().flags().simulation;
      ShellFixture::closeAndLogOut(main);
    });
    EXPECT_EQ(f.run(), kExitSuccess);
    EXPECT_EQ(muted, row.muted);
    EXPECT_TRUE(simulation);
  }
}

// The real chain: the motor-chain emulator behind a pseudo-terminal named by the stored port.
TEST(InteractiveStart, ARealChainIsSetUpAndLeftAt9600WhenTheMainWindowCloses) {
  ShellFixture f;
  testing::MotorChainEmulator chain({.motors = 3});
  f.setConfigValue("softwareMotors", "0");
  f.setConfigValue("port", chain.portName());
  f.onWindow("frmLogin", [&](QWidget* login) {
    chooseVirtualMotors(login, 0);
    logIn(login, ShellFixture::kDeveloper, ShellFixture::kDeveloperPassword);
  });
  int motorsFound = 0;
  std::string received;
  std::vector<int32_t> addresses;
  std::string stopped;
  f.onWindow("frmMain", [&](QWidget* main) {
    motorsFound = shellState().linearSlides->motors()->count();
    received = chain.receivedBytes();
    for (int i = 1; i <= 3; ++i)
      addresses.push_back(chain.motor(i).address);
    // Stop: every motor stops at once.
    chain.clearReceived();
    main->findChild<QAction*>("tbStop")->trigger();
    stopped = chain.receivedBytes();
    // A faster rate meanwhile: the end must bring the chain back to 9600.
    shellState().linearSlides->getCommunication()->setBaudRate(38400);
    chain.clearReceived();
    ShellFixture::closeAndLogOut(main);
  });
  EXPECT_EQ(f.run(), kExitSuccess);
  EXPECT_EQ(motorsFound, 3);
  EXPECT_NE(received.find("\x80"
                          "ZS\r"),
            std::string::npos)
      << "the motors were reset";
  EXPECT_EQ(addresses, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(stopped.rfind("\x80"
                          "S\r",
                          0),
            0u)
      << stopped;
  EXPECT_TRUE(f.ui().calls().empty());
  EXPECT_NE(chain.receivedBytes().find("\x80"
                                       "BAUD9600\r"),
            std::string::npos);
  for (int i = 1; i <= 3; ++i)
    EXPECT_EQ(chain.motor(i).baudRate, 9600) << i;
  EXPECT_EQ(f.configValue("port"), chain.portName()) << "the login keeps the stored device";

  const std::string log = f.logText();
  const auto at = positions(
      log, {"Trying to connect to motors...", "Connected to motors.",
            "Program Tavlo Operating Software v1.9.1/12 started at ", "Terminating Application"});
  for (size_t p : at)
    EXPECT_NE(p, std::string::npos) << log;
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << log;
  EXPECT_EQ(log.find("Got error -> "), std::string::npos) << log;
}

// An operator's close: the log-out dialog first (Cancel keeps everything), then OK closes the
// program windows, leaves the chain at 9600 baud with every motor reset and frees the port.
TEST(InteractiveStart, AnOperatorLogsOutAndTheChainIsLeftAt9600WithThePortFree) {
  ShellFixture f;
  testing::MotorChainEmulator chain({.motors = 2});
  f.setConfigValue("softwareMotors", "0");
  f.setConfigValue("port", chain.portName());
  f.library().folder().write("programs/one.mmp", "Sub Main\nEnd Sub\n");
  program::registerProgramClasses();
  f.onWindow("frmLogin", [&](QWidget* login) {
    chooseVirtualMotors(login, 0);
    logIn(login, ShellFixture::kExpert, ShellFixture::kExpertPassword);
  });
  bool keptOnCancel = false;
  bool programOpen = false;
  QPointer<QWidget> mainWindow;
  f.onWindow("frmMain", [&](QWidget* main) {
    mainWindow = main;
    f.ui().queueFileName(f.file("programs/one.mmp"));
    main->findChild<QAction*>("mnuOpenProgram")->trigger();
  });
  f.onWindow("frmMultiMotorProgramming", [&](QWidget*) {
    programOpen = true;
    QWidget* main = mainWindow.data();
    if (!main) return;
    main->close();
    QWidget* logout = ShellFixture::findWindow("frmLogout");
    if (!logout) return;
    QTest::mouseClick(logout->findChild<QPushButton*>("cmdCancel"), Qt::LeftButton);
    keptOnCancel =
        main->isVisible() && ShellFixture::findWindow("frmMultiMotorProgramming")->isVisible();
    // A faster rate meanwhile: the end must bring the chain back to 9600.
    shellState().linearSlides->getCommunication()->setBaudRate(38400);
    chain.clearReceived();
    ShellFixture::closeAndLogOut(main);
  });
  EXPECT_EQ(f.run(), kExitSuccess);
  EXPECT_TRUE(programOpen);
  EXPECT_TRUE(keptOnCancel);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty()) << "the program window closed too";
  const std::string wire = chain.receivedBytes();
  EXPECT_NE(wire.find("\x80"
                      "ZS\r"),
            std::string::npos)
      << "every motor reset";
  EXPECT_NE(wire.find("\x80"
                      "BAUD9600\r"),
            std::string::npos);
  for (int i = 1; i <= 2; ++i)
    EXPECT_EQ(chain.motor(i).baudRate, 9600) << i;
  // Nobody holds the port any more.
  const int fd = ::open(chain.portName().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  ::close(fd);
}

// A port that cannot be opened: the failure is logged and shown, and the main window opens.
TEST(InteractiveStart, APortThatCannotBeOpenedShowsItsErrorInTheMainWindow) {
  ShellFixture f;
  f.setConfigValue("softwareMotors", "0");
  f.setConfigValue("port", f.file("no-such-device"));
  f.onWindow("frmLogin", [&](QWidget* login) {
    chooseVirtualMotors(login, 0);
    logIn(login, ShellFixture::kExpert, ShellFixture::kExpertPassword);
  });
  bool mainShown = false;
  std::string message;
  f.onWindow("frmMain", [&](QWidget* main) {
    mainShown = main->isVisible();
    if (auto* panel = main->findChild<QLabel*>("message")) message = panel->text().toStdString();
    ShellFixture::closeAndLogOut(main);
  });
  EXPECT_EQ(f.run(), kExitSuccess);
  EXPECT_TRUE(mainShown);
  const std::string log = f.logText();
  const size_t error = log.find("Got error -> ");
  ASSERT_NE(error, std::string::npos) << log;
  ASSERT_FALSE(message.empty());
  EXPECT_EQ(log.substr(error + 13, message.size()), message);
  EXPECT_EQ(log.find("Connected to motors."), std::string::npos);
  EXPECT_LT(log.find("Trying to connect to motors..."), error);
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
      ShellFixture::closeAndLogOut(main);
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

TEST(InteractiveStart, AFaultyColouringFileEndsTheStartWithItsLine) {
  ShellFixture f;
  const std::string file = f.file("data/smp_syntax.txt");
  std::ofstream(file, std::ios::binary) << "1\r\n \r\n0\r\n0\r\nmaybe\r\n0\r\n0\r\n";
  bool splashSeen = false;
  f.onWindow("frmSplash", [&](QWidget*) { splashSeen = true; });
  EXPECT_EQ(f.run(), kExitFailure);
  EXPECT_FALSE(splashSeen);
  EXPECT_NE(f.logText().find("Error starting the application -> Keyword colouring file " + file +
                             ", line 5: the case flag \"maybe\""),
            std::string::npos)
      << f.logText();
}

// A colouring file of 13 KB whose keyword lines each claim 32,767 keywords and hold one letter:
// 60 groups, each a colour line and 26 such lines. The start reads it and goes on to the login,
// with tables as large as the keywords the file holds, not as its counts claim.
TEST(InteractiveStart, AColouringFileIsHeldAsLargeAsItsKeywordsNotAsItsCountsClaim) {
  ShellFixture f;
  const std::string file = f.file("data/smp_syntax.txt");
  {
    std::ofstream out(file, std::ios::binary);
    out << "1\n \n0\n0\nTrue\n60\n32766\n";
    for (int group = 0; group < 60; ++group) {
      out << "k:1,2,3\n26\n";
      for (char letter = 'a'; letter <= 'z'; ++letter)
        out << "32767\n" << letter << "\n";
    }
  }
  ASSERT_LT(std::filesystem::file_size(file), 14000u);
  const std::shared_ptr<const editors::SyntaxTables> shipped = editors::syntaxTables();
  bool loginSeen = false;
  f.onWindow("frmLogin", [&](QWidget* login) {
    loginSeen = true;
    login->close();
  });
  const testing::PeakResidentGrowth memory;
  EXPECT_EQ(f.run(), kExitSuccess);
  EXPECT_LT(memory.mebibytes(), 150u);
  EXPECT_TRUE(loginSeen) << f.logText();
  const std::shared_ptr<const editors::SyntaxTables> loaded = editors::syntaxTables();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->groups.size(), 60u);
  editors::ColouringScan scan(*loaded);
  EXPECT_EQ(scan.findKeywordGroup(u"q"), 0) << "the first group of a keyword colours it";
  editors::setSyntaxTables(shipped);
}

// Words on the command line ask for a batch start: no login, and here (batch runs not allowed)
// a refusal.
TEST(InteractiveStart, WordsOnTheCommandLineAskForABatchStartWithoutTheLogin) {
  ShellFixture f;
  program::ProgramOptions o = f.options();
  o.arguments = {"first.mmp", "second.mmp"};
  bool loginSeen = false;
  f.onWindow("frmLogin", [&](QWidget* login) {
    loginSeen = true;
    login->close();
  });
  EXPECT_EQ(f.run(o), kExitFailure);
  EXPECT_FALSE(loginSeen);
  EXPECT_NE(f.logText().find("Batch mode is not allowed on this machine"), std::string::npos);
}

TEST(CommandLine, WordsAreSplitAtEveryBlank) {
  using Words = std::vector<std::string>;
  EXPECT_EQ(program::commandLineWords({}), Words{});
  EXPECT_EQ(program::commandLineWords({""}), Words{});
  EXPECT_EQ(program::commandLineWords({"a.mmp", "b.mmp"}), (Words{"a.mmp", "b.mmp"}));
  EXPECT_EQ(program::commandLineWords({"a b.mmp"}), (Words{"a", "b.mmp"}));
  EXPECT_EQ(program::commandLineWords({"a", ""}), (Words{"a", ""}));
  EXPECT_EQ(program::processMarkerCaption(1234), "RudezezirAzozProcessWindow1234");
}

// Qt's own options are taken out before Qt starts as Qt takes them: each with its value, in Qt's
// passes, the rest left for the refusal of unknown options and for the program names.
TEST(CommandLine, QtsOwnOptionsAreTakenOutWithTheirValuesAsQtTakesThem) {
  using Words = std::vector<std::string>;
  const struct {
    Words arguments;
    Words left;
    bool platformChosen;
  } table[] = {
      {{"-platform", "offscreen", "a.mmp"}, {"a.mmp"}, true},
      {{"--platform", "offscreen"}, {}, true},
      // The last word: taken without a value, so it names no platform.
      {{"a.mmp", "-platform"}, {"a.mmp"}, false},
      {{"-platform", ""}, {}, false},
      {{"-platform=offscreen"}, {"-platform=offscreen"}, false},
      {{"-style=fusion", "-reverse", "-widgetcount", "a.mmp"}, {"a.mmp"}, false},
      {{"-style", "fusion", "-stylesheet", "s.qss", "-qmljsdebugger", "port:1"}, {}, false},
      {{"-session", "id", "-plugin", "evdevtouch", "--stylesheet=s.qss", "a.mmp"},
       {"a.mmp"},
       false},
      // Options whose value is optional stay when nothing follows them.
      {{"a.mmp", "-style"}, {"a.mmp", "-style"}, false},
      {{"a.mmp", "-session"}, {"a.mmp", "-session"}, false},
      // A value is the next word whatever it begins with.
      {{"-qwindowtitle", "-x", "a.mmp"}, {"a.mmp"}, false},
      // The platform's pass comes before the one of -style, which then takes a.mmp.
      {{"-style", "-platform", "offscreen", "a.mmp"}, {}, true},
      {{"-display", ":0", "-geometry", "10x10", "-nograb"}, {}, false},
      {{"-x", "--bogus", "-", "--", "-reverse=1", "first.mmp -v"},
       {"-x", "--bogus", "-", "--", "-reverse=1", "first.mmp -v"},
       false},
  };
  for (const auto& row : table) {
    std::string trace;
    for (const std::string& word : row.arguments)
      trace += "[" + word + "]";
    SCOPED_TRACE(trace);
    const program::QtOptionSplit split = program::splitQtOptions(row.arguments);
    EXPECT_EQ(split.arguments, row.left);
    EXPECT_EQ(split.platformChosen, row.platformChosen);
  }
}

// A display or a Qt platform, named by a variable that is not empty or by -platform, lets the
// start go on to Qt.
TEST(CommandLine, AWindowSystemIsNamedByADisplayOrAQtPlatform) {
  const struct {
    program::DisplayEnvironment environment;
    bool platformChosen;
    bool named;
  } table[] = {
      {{":0", "", ""}, false, true},        {{"", "wayland-0", ""}, false, true},
      {{"", "", "offscreen"}, false, true}, {{"", "", ""}, true, true},
      {{"", "", ""}, false, false},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.environment.display + "|" + row.environment.waylandDisplay + "|" +
                 row.environment.qtPlatform + "|" + std::to_string(row.platformChosen));
    EXPECT_EQ(program::windowSystemNamed(row.environment, row.platformChosen), row.named);
  }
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

struct ExecutableRun {
  bool finished = false;
  int status = -1;
  std::string out;
  std::string errors;
};

// Runs the executable users run with the arguments in the program folder home, without a window
// system: no display, and no Qt platform unless the arguments name one.
ExecutableRun runExecutable(const QStringList& arguments, const testing::TempFolder& home) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    env.remove(name);
  env.insert("TAVLO_HOME", QString::fromStdString(home.path().string()));
  QProcess program;
  program.setProcessEnvironment(env);
  program.start(QCoreApplication::applicationDirPath() + "/tavlo", arguments);
  ExecutableRun run;
  if (!program.waitForStarted(10000)) return run;
  run.finished = program.waitForFinished(60000);
  if (!run.finished) {
    program.kill();
    program.waitForFinished(10000);
  }
  if (program.exitStatus() == QProcess::NormalExit) run.status = program.exitCode();
  run.out = program.readAllStandardOutput().toStdString();
  run.errors = program.readAllStandardError().toStdString();
  return run;
}

// --help and -h print the usage and --version the version, on standard output, without the window
// system; an option the program does not know is refused on standard error with status 2, with or
// without Qt's own options (here -platform, -style) and before a display is needed. Neither writes
// the log or anything else into the program folder.
TEST(Executable, OptionsAreAnsweredAndUnknownOnesRefusedWithoutALog) {
  testing::TempFolder home;
  testing::ScopedSettingsFolders settings;
  const ProgramVersion& version = programVersion();
  const std::string versionLine = "tavlo " + std::to_string(version.major) + "." +
                                  std::to_string(version.minor) + "." +
                                  std::to_string(version.revision) + "\n";
  const auto refusal = [](const std::string& word) {
    return "tavlo: unknown option " + word + " (a program file of that name is given as ./" + word +
           "); tavlo --help says what the command line means\n";
  };
  struct Case {
    QStringList arguments;
    int status;
    std::string out;     // the start of standard output
    std::string errors;  // the end of standard error
  };
  const Case cases[] = {
      {{"--help"}, 0, "Usage: tavlo [PROGRAM.mmp ...]\n", ""},
      {{"-h"}, 0, "Usage: tavlo [PROGRAM.mmp ...]\n", ""},
      {{"first.mmp", "--help", "--bogus"}, 0, "Usage: tavlo [PROGRAM.mmp ...]\n", ""},
      {{"--version"}, 0, versionLine, ""},
      {{"-platform", "offscreen", "--bogus"}, 2, "", refusal("--bogus")},
      {{"-platform", "offscreen", "first.mmp", "-x", "second.mmp"}, 2, "", refusal("-x")},
      {{"-platform", "offscreen", "-"}, 2, "", refusal("-")},
      // The words of a batch run are split at blanks: a word inside an argument is one as well.
      {{"-platform", "offscreen", "first.mmp -v"}, 2, "", refusal("-v")},
      // Without a display: refused before Qt would need one.
      {{"-x"}, 2, "", refusal("-x")},
      {{"first.mmp", "--bogus"}, 2, "", refusal("--bogus")},
      {{"-style", "fusion", "first.mmp -v"}, 2, "", refusal("-v")},
      // -platform takes no "=value": the word is no option of Qt's.
      {{"-platform=offscreen"}, 2, "", refusal("-platform=offscreen")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const ExecutableRun run = runExecutable(c.arguments, home);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, c.status) << run.errors;
    EXPECT_TRUE(run.out.starts_with(c.out)) << run.out;
    if (c.out.empty()) {
      EXPECT_EQ(run.out, "");
    }
    // Qt may warn of the environment on standard error before the refusal.
    if (c.errors.empty()) {
      EXPECT_EQ(run.errors, "");
    } else {
      EXPECT_TRUE(run.errors.ends_with(c.errors)) << run.errors;
    }
    EXPECT_TRUE(std::filesystem::is_empty(home.path())) << "nothing is written there";
  }
  // The usage says what the words mean, where the program folder is and where to read more.
  const std::string usage = runExecutable({"--help"}, home).out;
  for (const char* part :
       {"batch mode", "--version", "TAVLO_HOME", "$XDG_DATA_HOME/tavlo", "man tavlo", "./NAME"})
    EXPECT_NE(usage.find(part), std::string::npos) << part << "\n" << usage;
}

// Without a display to open (neither DISPLAY nor WAYLAND_DISPLAY) and without a Qt platform, the
// start ends with status 1 and one line on standard error that says how to run without a display;
// a batch start also writes its failure into the log, as every failed batch start does. None
// ends inside Qt (that would be no normal exit, status -1 here).
TEST(Executable, WithoutADisplayTheStartSaysHowToRunWithoutOneAndABatchStartLogsIt) {
  const std::string reason =
      "no display to open (neither DISPLAY nor WAYLAND_DISPLAY is set); to run without one, start "
      "it with -platform offscreen";
  struct Case {
    QStringList arguments;
    bool batch;  // command-line words: a batch start, which logs the failure
  };
  const Case cases[] = {
      {{}, false},
      {{"first.mmp"}, true},
      {{"-style", "fusion", "first.mmp", "second.mmp"}, true},
      {{"-qwindowtitle", "Tavlo"}, false},
      // -platform as the last word names no platform: Qt would look for the display all the same.
      {{"first.mmp", "-platform"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    testing::TempFolder home;
    testing::ScopedSettingsFolders settings;
    if (c.batch) {
      std::filesystem::create_directories(home.file("data"));
      std::filesystem::copy_file(ShellFixture::shippedDataFile("data.mdb"),
                                 home.file("data/data.mdb"));
    }
    const ExecutableRun run = runExecutable(c.arguments, home);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, kExitFailure) << run.errors;
    EXPECT_EQ(run.out, "");
    // One line of ours, first; Qt may warn of the environment after it.
    EXPECT_TRUE(run.errors.starts_with("tavlo: " + reason + "\n")) << run.errors;
    EXPECT_EQ(run.errors.find("tavlo: ", 1), std::string::npos) << run.errors;
    if (c.batch) {
      const std::string log = testing::TempLibrary::readAll(home.file("logs/logs.txt"));
      EXPECT_NE(log.find("Error starting the application -> " + reason), std::string::npos) << log;
    } else {
      EXPECT_TRUE(std::filesystem::is_empty(home.path())) << "an interactive start writes nothing";
    }
  }
}

// Qt takes every option that the start takes out for it before Qt starts, with the same values:
// none is left for the refusal after Qt's start (the X11 ones aside, which Qt takes only when it
// opens X11). The batch start is then refused as on any machine that does not allow batch runs.
TEST(Executable, QtTakesEveryOptionThatTheStartLetsThroughForIt) {
  testing::TempFolder home;
  testing::ScopedSettingsFolders settings;
  const ExecutableRun run = runExecutable({"--platform",
                                           "offscreen",
                                           "-platformpluginpath",
                                           QString::fromStdString(home.file("plugins")),
                                           "-platformtheme",
                                           "none",
                                           "-plugin",
                                           "none",
                                           "-qwindowgeometry",
                                           "640x480",
                                           "-qwindowicon",
                                           "none.png",
                                           "-qwindowtitle",
                                           "-title",
                                           "-qmljsdebugger=port:0",
                                           "-qmljsdebugger",
                                           "port:0",
                                           "-reverse",
                                           "-session",
                                           "none",
                                           "-testability",
                                           "-style",
                                           "fusion",
                                           "-style=fusion",
                                           "-stylesheet",
                                           "none.qss",
                                           "--stylesheet=none.qss",
                                           "-qdevel",
                                           "-qdebug",
                                           "-widgetcount",
                                           "first.mmp"},
                                          home);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.errors.find("unknown option"), std::string::npos) << run.errors;
  EXPECT_EQ(run.status, kExitFailure) << run.errors;
  const std::string log = testing::TempLibrary::readAll(home.file("logs/logs.txt"));
  EXPECT_NE(log.find("first.mmp"), std::string::npos) << log;
}

// A program file whose name begins with "-", given as ./NAME, is a program name of a batch run
// like any other (here refused by the batch start, or not found where batch runs are allowed).
TEST(Executable, AProgramNameGivenAsDotSlashDashNameReachesTheBatchStart) {
  testing::TempFolder home;
  testing::ScopedSettingsFolders settings;
  std::filesystem::create_directories(home.file("data"));
  std::filesystem::copy_file(ShellFixture::shippedDataFile("data.mdb"), home.file("data/data.mdb"));
  const ExecutableRun run = runExecutable({"-platform", "offscreen", "./-x.mmp"}, home);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.status, kExitFailure) << run.errors;
  EXPECT_EQ(run.errors.find("unknown option"), std::string::npos) << run.errors;
  const std::string log = testing::TempLibrary::readAll(home.file("logs/logs.txt"));
  EXPECT_NE(log.find("./-x.mmp"), std::string::npos) << log;
}

}  // namespace
}  // namespace tavlo::shell
