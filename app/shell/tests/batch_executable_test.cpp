// The batch start of the executable itself, as a script starts it: tavlo with program names,
// offscreen, in a temporary program folder with a fresh settings database whose port is the
// motor-chain emulator's pseudo-terminal, per-user settings of its own, and a settings file that
// grants rights written by tavlo-accounts. The file lies in a folder that passes the system's own
// trust rule (testsupport/trusted_folder.h); where none can be made (not root), the tests say why
// and are skipped.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#include "app/shell/batch_start.h"
#include "library/settings/settings_schema.h"
#include "platform/trusted_file.h"
#include "testsupport/comma_locale.h"
#include "testsupport/motor_chain_emulator.h"
#include "testsupport/motor_chain_fixture.h"
#include "testsupport/sqlite_cli.h"
#include "testsupport/temp_folder.h"
#include "testsupport/temp_library.h"
#include "testsupport/trusted_folder.h"

namespace tavlo::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct ProgramRun {
  int exitCode = -1;
  bool finished = false;
  std::string log;
  std::string errors;
};

class BatchExecutableTest : public ::testing::Test {
 protected:
  BatchExecutableTest() {
    fs::create_directories(home.file("data"));
    fs::create_directories(home.file("programs"));
    korrin::createSettingsDatabase(database());
    sqlite3Cli(database(), "UPDATE Config SET keyValue = '" + chain.portName() +
                               "' WHERE keyName = 'port';"
                               "INSERT INTO Config (keyName, keyValue) SELECT 'port', '" +
                               chain.portName() +
                               "' WHERE NOT EXISTS (SELECT 1 FROM Config WHERE keyName = 'port');");
  }

  void SetUp() override {
    if (!rights.made()) GTEST_SKIP() << rights.whyNot();
  }

  std::string database() const { return home.file("data/data.mdb"); }
  std::string rightsFile() const { return rights.file("Marrek/korrinLogins.ini"); }
  QProcessEnvironment environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TAVLO_HOME", QString::fromStdString(home.path().string()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TAVLO_TEST_RIGHTS_FILE", QString::fromStdString(rightsFile()));
    for (const auto& [name, value] : environmentAdded)
      env.insert(name, value);
    return env;
  }
  // Runs tavlo-accounts on the test's settings file that grants rights.
  void accounts(const QStringList& args) const {
    QProcess command;
    command.setProcessEnvironment(environment());
    command.start(QCoreApplication::applicationDirPath() + "/tavlo_accounts_for_tests", args);
    ASSERT_TRUE(command.waitForFinished(60000));
    ASSERT_EQ(command.exitCode(), 0) << command.readAllStandardError().toStdString();
  }
  // Allows batch runs; the file must pass the trust check.
  void allowBatchRuns() const {
    accounts({"batch", "on"});
    ASSERT_TRUE(TrustedFile::open(rightsFile()).trusted())
        << TrustedFile::open(rightsFile()).problem();
  }
  std::string logText() const { return TempLibrary::readAll(home.file("logs/logs.txt")); }

  static QString executable() {
    return QCoreApplication::applicationDirPath() + "/tavlo_for_tests";
  }
  // Starts tavlo with the words, through a launcher program and its words when given.
  void start(QProcess& program, const QStringList& words, const QStringList& launcher = {}) const {
    program.setProcessEnvironment(environment());
    if (launcher.empty()) {
      program.start(executable(), words);
    } else {
      program.start(launcher.front(), launcher.mid(1) + QStringList{executable()} + words);
    }
  }
  // Starts tavlo with the words; waits until it ends, or until `running` holds on its log (then
  // ends it, as a script would), each bounded.
  ProgramRun run(const QStringList& words,
                 const std::function<bool(const std::string&)>& running = {},
                 const QStringList& launcher = {}) {
    QProcess program;
    start(program, words, launcher);
    ProgramRun result;
    if (!program.waitForStarted(10000)) return result;
    if (running) {
      const auto limit = std::chrono::steady_clock::now() + 60s;
      while (!running(logText()) && std::chrono::steady_clock::now() < limit &&
             program.state() == QProcess::Running)
        program.waitForFinished(50);
      result.log = logText();
      if (program.state() == QProcess::Running) {
        program.terminate();
        if (!program.waitForFinished(10000)) program.kill();
        program.waitForFinished(10000);
        return result;
      }
    }
    result.finished = program.state() == QProcess::NotRunning || program.waitForFinished(60000);
    if (!result.finished) {
      program.kill();
      program.waitForFinished(10000);
    }
    result.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    result.log = logText();
    result.errors = program.readAllStandardError().toStdString();
    return result;
  }

  // Variables given to tavlo beside those above.
  std::map<QString, QString> environmentAdded;
  ScopedSettingsFolders settings;
  TempFolder home;
  RootTrustedFolder rights;
  MotorChainEmulator chain{{.motors = 3}};
};

TEST_F(BatchExecutableTest, ARefusedBatchStartFailsAndTouchesNeitherDatabaseNorChain) {
  home.write("programs/one.mmp", "Sub Main\nEnd Sub\n");
  const std::string file = rightsFile();
  struct Case {
    const char* what;
    std::function<void()> setUp;
    std::string reason;
  };
  const Case cases[] = {
      {"no settings file", [] {}, "the file " + file + " does not exist"},
      {"turned off",
       [&] {
         accounts({"batch", "off"});
       },
       "the value is \"false\", not \"true\""},
      {"a file that others may write",
       [&] {
         accounts({"batch", "on"});
         ::chmod(file.c_str(), 0666);
       },
       "the file " + file + " may be written by users other than root"},
      {"a file of another user",
       [&] {
         accounts({"batch", "on"});
         ::chown(file.c_str(), 65534, 65534);
       },
       "the file " + file + " belongs to user 65534, not to root"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.setUp();
    const std::string bytesBefore = TempLibrary::readAll(database());
    const std::string dumpBefore = sqlite3Cli(database(), ".dump");
    fs::remove(home.file("logs/logs.txt"));
    chain.clearReceived();

    const ProgramRun r = run({"one.mmp"});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.log.find("Batch mode is not allowed on this machine, so the programs one.mmp "
                         "started by operating-system user " +
                         shell::operatingSystemUser() + " are not run"),
              std::string::npos)
        << r.log;
    EXPECT_NE(r.log.find("\"enabled\" of section [BatchMode] in " + file), std::string::npos);
    EXPECT_NE(r.log.find(c.reason), std::string::npos) << r.log;
    EXPECT_EQ(r.log.find("Loading data.mdb database."), std::string::npos) << r.log;
    EXPECT_EQ(TempLibrary::readAll(database()), bytesBefore);
    EXPECT_EQ(sqlite3Cli(database(), ".dump"), dumpBefore);
    EXPECT_EQ(chain.receivedBytes(), "");
    fs::remove(file);
  }
}

TEST_F(BatchExecutableTest, AMissingProgramFileFailsBeforeTheDatabaseAndTheChain) {
  ASSERT_NO_FATAL_FAILURE(allowBatchRuns());
  home.write("programs/one.mmp", "Sub Main\nEnd Sub\n");
  const std::string dumpBefore = sqlite3Cli(database(), ".dump");
  const ProgramRun r = run({"one.mmp", "missing.mmp", "other.mmp"});
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.log.find("Program " + home.file("programs") +
                       "/missing.mmp is not found. Exiting the application..."),
            std::string::npos)
      << r.log;
  EXPECT_EQ(r.log.find("other.mmp is not found"), std::string::npos);
  EXPECT_EQ(r.log.find("Loading data.mdb database."), std::string::npos);
  EXPECT_EQ(sqlite3Cli(database(), ".dump"), dumpBefore);
  EXPECT_EQ(chain.receivedBytes(), "");
}

TEST_F(BatchExecutableTest, ALogThatCannotBeOpenedEndsTheBatchRunOnStandardErrorWithoutABox) {
  home.write("programs/one.mmp", "Sub Main\nEnd Sub\n");
  home.write("logs", "a file where the logs folder belongs");
  const ProgramRun r = run({"one.mmp"});
  ASSERT_TRUE(r.finished) << "no box waits for an answer";
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.errors.find("tavlo: the log file " + home.file("logs") +
                          "/logs.txt cannot be opened: File already exists; the batch run ends"),
            std::string::npos)
      << r.errors;
  EXPECT_EQ(chain.receivedBytes(), "");
}

TEST_F(BatchExecutableTest, ALogTurnOverOntoTheNameOfAnOlderFileNeitherAsksNorStops) {
  ASSERT_NO_FATAL_FAILURE(allowBatchRuns());
  home.write("logs/logs.txt", std::string(1048577, 'o'));
  // Turned-over files of this minute and the next, whichever the start meets.
  std::vector<std::string> older;
  const QDateTime now = QDateTime::currentDateTime();
  for (const QDateTime& t : {now, now.addSecs(60)})
    older.push_back(home.write(t.toString("'logs/logs_'yyyy'_'M'_'d'_'H'_'m'.txt'").toStdString(),
                               "older log"));
  const ProgramRun r = run({"missing.mmp"});
  ASSERT_TRUE(r.finished) << "no box waits for an answer";
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.log.find("Previous log file is "), std::string::npos) << r.log;
  EXPECT_NE(r.log.find("missing.mmp is not found"), std::string::npos) << r.log;
  for (const std::string& file : older)
    EXPECT_EQ(TempLibrary::readAll(file), "older log");
}

// Two programs that each write a file of their own run on the real chain; the database names
// virtual motors, which the batch run warns of and does not use.
TEST_F(BatchExecutableTest, AnAllowedBatchStartConnectsTheRealChainAndRunsTheProgramsInOrder) {
  ASSERT_NO_FATAL_FAILURE(allowBatchRuns());
  sqlite3Cli(database(), "UPDATE Config SET keyValue = '2' WHERE keyName = 'softwareMotors';");
  const auto writer = [&](const std::string& name) {
    return "Sub Main\n  Open \"" + home.file(name + ".out") +
           "\" For Output As #1\n  Print #1, \"" + name + " ran\"\n  Close #1\nEnd Sub\n";
  };
  home.write("programs/first.mmp", writer("first"));
  home.write("programs/second.mmp", writer("second"));
  const ProgramRun r = run({"second.mmp", "first.mmp"}, [&](const std::string&) {
    return TempLibrary::readAll(home.file("first.out")) == "first ran\r\n" &&
           TempLibrary::readAll(home.file("second.out")) == "second ran\r\n";
  });
  EXPECT_EQ(TempLibrary::readAll(home.file("first.out")), "first ran\r\n");
  EXPECT_EQ(TempLibrary::readAll(home.file("second.out")), "second ran\r\n");
  EXPECT_EQ(r.log.find("Can't run program"), std::string::npos) << r.log;
  std::vector<size_t> at;
  for (const std::string& line :
       {"Batch mode: operating-system user " + shell::operatingSystemUser() +
            " runs the programs second.mmp first.mmp as Batch User.",
        std::string("Loading data.mdb database."),
        std::string("The batch database holds \"softwareMotors\" = \"2\""),
        std::string("Connected to motors."), std::string("Running program second.mmp"),
        std::string("Running program first.mmp")}) {
    at.push_back(r.log.find(line));
    EXPECT_NE(at.back(), std::string::npos) << line << "\n" << r.log;
  }
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << r.log;
  EXPECT_NE(chain.receivedBytes().find("\x80"
                                       "ZS\r"),
            std::string::npos)
      << "the chain was set up";
}

// A stop signal while a batch program's motors run (a service manager's SIGTERM, the SIGHUP of the
// terminal that started the run, Ctrl+C), in a velocity move and in a coordinated run streamed in
// host mode at a faster rate: the program stops the motors as the main window's Stop does, ends
// the run and leaves the chain at 9600 baud, logs the signal and ends with 128 + its number.
TEST_F(BatchExecutableTest, AStopSignalStopsTheMotorsAndEndsTheRunAt9600WithItsStatus) {
  ASSERT_NO_FATAL_FAILURE(allowBatchRuns());
  // Slides on the motors (200 mm, 10 mm a turn), so that a line has a length.
  sqlite3Cli(database(), MotorChainFixture::typingSql({1, 1, 1}));
  home.write("programs/velocity.mmp",
             "Sub Main\n  tavlo.DoVelocityMove 1, 1, 10, 10\n  tavlo.WaitForStop 1\nEnd Sub\n");
  home.write("programs/line.mmp",
             "Sub Main\n  Dim p As New Point\n  p.x = 150\n  p.y = 100\n"
             "  tavlo.DoLine p, 1, 10\nEnd Sub\n");
  const auto moving = [&] { return chain.motor(1).motion.moving; };
  const auto streaming = [&] { return chain.motor(1).trajectory.running; };
  struct Case {
    int signal;
    const char* name;
    const char* program;
    std::function<bool()> running;
  };
  const Case cases[] = {
      {SIGTERM, "SIGTERM", "velocity.mmp", moving},
      {SIGHUP, "SIGHUP", "velocity.mmp", moving},
      {SIGINT, "SIGINT", "line.mmp", streaming},
      {SIGTERM, "SIGTERM", "line.mmp", streaming},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " during " + c.program);
    fs::remove(home.file("logs/logs.txt"));
    QProcess program;
    start(program, {c.program});
    const auto limit = std::chrono::steady_clock::now() + 60s;
    while (!c.running() && std::chrono::steady_clock::now() < limit &&
           program.state() != QProcess::NotRunning)
      program.waitForFinished(20);
    ASSERT_TRUE(c.running()) << logText();
    chain.clearReceived();

    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), c.signal), 0);
    const bool finished = program.waitForFinished(60000);
    if (!finished) program.kill();
    ASSERT_TRUE(finished);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 128 + c.signal);

    const std::string wire = chain.receivedBytes();
    const size_t stop = wire.find(
        "\x80"
        "S\r");
    const size_t rate = wire.rfind(
        "\x80"
        "BAUD9600\r");
    EXPECT_NE(stop, std::string::npos);
    EXPECT_NE(rate, std::string::npos);
    EXPECT_LT(stop, rate);
    EXPECT_FALSE(moving());
    EXPECT_FALSE(streaming());
    for (int i = 1; i <= 3; ++i)
      EXPECT_EQ(chain.motor(i).baudRate, 9600) << i;
    const std::string log = logText();
    EXPECT_NE(log.find(std::string("The program received the stop signal ") + c.name +
                       ": it stops every program and motor and ends."),
              std::string::npos)
        << log;
  }
}

// Run in a user namespace that maps user ids, the program sees itself as root and the settings
// file as root's whoever made the namespace: no right is granted, with a WARNING, and the log
// names the user of the system.
TEST_F(BatchExecutableTest, InAUserNamespaceThatMapsUserIdsNoRightIsGranted) {
  ASSERT_NO_FATAL_FAILURE(allowBatchRuns());
  const QStringList launcher = {"unshare", "--user", "--map-root-user"};
  QProcess probe;
  probe.start(launcher.front(), launcher.mid(1) + QStringList{"true"});
  if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit ||
      probe.exitCode() != 0)
    GTEST_SKIP() << "unshare cannot make a user namespace here: "
                 << probe.readAllStandardError().toStdString();
  home.write("programs/one.mmp", "Sub Main\nEnd Sub\n");

  const ProgramRun r = run(
      {"one.mmp"},
      [](const std::string& log) {
        return log.find("Running program one.mmp") != std::string::npos;
      },
      launcher);
  ASSERT_TRUE(r.finished) << r.log;
  EXPECT_EQ(r.exitCode, 1);
  const std::string system = "uid " + std::to_string(::getuid()) + " of the system";
  EXPECT_NE(r.log.find("Every right that the settings file " + rightsFile() +
                       " grants is refused: the program runs in a user namespace that maps user "
                       "ids (/proc/self/uid_map is not the identity), where user 0 is user " +
                       std::to_string(::getuid()) + " of the system outside it"),
            std::string::npos)
      << r.log;
  EXPECT_NE(r.log.find("Batch mode is not allowed on this machine, so the programs one.mmp "
                       "started by operating-system user root (uid 0) in a user namespace, " +
                       system + " are not run"),
            std::string::npos)
      << r.log;
  EXPECT_EQ(r.log.find("Loading data.mdb database."), std::string::npos) << r.log;
  EXPECT_EQ(chain.receivedBytes(), "");
}

// A batch run under a German locale (a comma as decimal point) computes as under C: the program's
// decimal literals, its texts of numbers and the positions converted with the slide's pitch, read
// from the chain and sent to it.
TEST_F(BatchExecutableTest, ABatchRunUnderACommaLocaleComputesAndConvertsAsUnderC) {
  ASSERT_NO_FATAL_FAILURE(allowBatchRuns());
  const std::string out = home.file("numbers.out");
  home.write("programs/numbers.mmp",
             "Sub Main\n"
             "  Dim x As Double, p\n"
             "  x = 2.5 * 2 + 0.125\n"
             "  Set p = tavlo.CurrentPoint\n"
             "  tavlo.DoPositionMove 1, 12.5, 10, 100\n"
             "  Open \"" +
                 out +
                 "\" For Output As #1\n"
                 "  Print #1, x; CStr(1.5); Val(\"3.75\"); p.x; 1.5 * p.x\n"
                 "  Print #1, \"end\"\n"
                 "  Close #1\n"
                 "End Sub\n");
  // Each run on a chain of its own: the first run ends when the test ends it, which leaves its
  // chain at the run's rate.
  const auto runUnder = [&](MotorChainEmulator& motors, const std::map<QString, QString>& locale) {
    environmentAdded = locale;
    sqlite3Cli(database(),
               "UPDATE Config SET keyValue = '" + motors.portName() + "' WHERE keyName = 'port';");
    fs::remove(out);
    motors.updateMotor(1, [](EmulatedMotor& m) { m.position = 4001; });
    run({"numbers.mmp"},
        [&](const std::string&) { return TempLibrary::readAll(out).ends_with("end\r\n"); });
    // The values the motor was given: its gains, then position, acceleration and speed of the
    // move.
    std::vector<std::string> assignments;
    for (const std::string& command : motors.motor(1).commands)
      if (command.find('=') != std::string::npos) assignments.push_back(command);
    return std::make_pair(TempLibrary::readAll(out), assignments);
  };
  const auto [cText, cCommands] = runUnder(chain, {{"LC_ALL", "C"}});
  MotorChainEmulator commaChain{{.motors = 3}};
  const auto [commaText, commaCommands] = runUnder(
      commaChain,
      {{"LC_ALL", kCommaLocaleName}, {"LOCPATH", QString::fromStdString(commaLocaleFolder())}});
  EXPECT_EQ(cText, " 5.125 1.5 3.75  10.0025  15.00375 \r\nend\r\n");
  EXPECT_EQ(commaText, cText);
  EXPECT_NE(std::find(cCommands.begin(), cCommands.end(), "P=5000"), cCommands.end());
  EXPECT_EQ(commaCommands, cCommands);
}

}  // namespace
}  // namespace tavlo::testing
