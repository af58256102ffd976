// The batch start of the main program, run in process offscreen on the real main window with
// stand-ins of the program windows (real Basic engines) and the motor-chain emulator: the
// administrator's permission, the program names, the batch session and database, the programs
// run minimised in command-line order, and the end when the main window closes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/program/main_program.h"
#include "app/program/program_classes.h"
#include "app/shell/application.h"
#include "app/shell/batch_start.h"
#include "app/shell/main_window.h"
#include "app/shell/state_settings.h"
#include "app/shell/tests/threads/program_stand_ins.h"
#include "app/shell/threaded_window.h"
#include "library/context/library.h"
#include "library/foundation/user.h"
#include "library/login/batch_permission.h"
#include "library/login/rights_settings.h"
#include "library/script/io_data_module.h"
#include "testsupport/motor_chain_emulator.h"
#include "testsupport/shell_fixture.h"

namespace tavlo::testing {
namespace {

namespace fs = std::filesystem;

// Runs the main program in process and judges it by its traces: exit code, log, database, bytes on
// the emulated chain and program windows. A test sets permission, programs and settings first,
// then registers window handlers with onWindow, and only then calls run, which comes back once the
// program has ended. State that exists only while the main window is open is copied into locals by
// the handler and checked afterwards. The refusal tests check that later stages left no trace; the
// full runs also check the order of the stages in the log.
std::string fileBytes(const std::string& path) {
  return TempLibrary::readAll(path);
}

class BatchStartTest : public ::testing::Test {
 protected:
  BatchStartTest() {
    program::registerProgramClasses();
    shell::setMultiMotorWindowMaker([this]() -> shell::MultiMotorProgramWindow* {
      auto* window = new StandInProgramWindow(probe, sources);
      windows.emplace_back(window);
      return window;
    });
    f.setConfigValue("port", chain.portName());
  }
  ~BatchStartTest() override {
    // No event loop runs here, so pending deleteLater calls are carried out by hand. Windows that
    // remain are then deleted; for those already gone the pointer is null and delete does nothing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<StandInProgramWindow>& w : windows)
      delete w.data();
    // The installed maker captures this fixture, so it must not stay behind for the next test.
    shell::setMultiMotorWindowMaker(nullptr);
  }

  // A program file of the programs folder, run by the stand-in window.
  void writeProgram(const std::string& name, const std::string& source) {
    f.library().folder().write("programs/" + name, source);
    sources[f.file("programs/" + name)] = source;
  }
  // The words take the place of the command line's arguments; the rest are the fixture's options.
  program::ProgramOptions batch(std::vector<std::string> words) const {
    program::ProgramOptions o = f.options();
    o.arguments = std::move(words);
    return o;
  }
  korrin::User& session() { return *f.library().library().user(); }

  ShellFixture f;
  MotorChainEmulator chain{{.motors = 3}};
  std::shared_ptr<Probe> probe = std::make_shared<Probe>();
  std::map<std::string, std::string> sources;
  std::vector<QPointer<StandInProgramWindow>> windows;
};

// The refusal: nothing of the batch start runs; the database and the chain are not touched.
TEST_F(BatchStartTest, WithoutTheAdministratorsPermissionNothingRuns) {
  writeProgram("one.mmp", "Sub Main\n  probe.note \"one\"\nEnd Sub\n");
  const std::string rights = korrin::rightsSettingsFile();
  // setUp changes the rights file from a common starting state, and reason is the part of the
  // refusal that differs. needsRoot marks the case that gives the file to another user, which an
  // ordinary user may not do.
  struct Case {
    const char* what;
    std::function<void()> setUp;
    std::string reason;
    bool needsRoot;
  };
  const Case cases[] = {
      {"never allowed", [] {}, "the value is not set", false},
      {"turned off", [] { korrin::writeBatchPermission(false); },
       "the value is \"false\", not \"true\"", false},
      {"a file that others may write",
       [&] {
         // Permission is granted first, so that the file's mode is the only reason left to refuse.
         korrin::writeBatchPermission(true);
         ::chmod(rights.c_str(), 0666);
       },
       "the file " + rights + " may be written by users other than", false},
      {"a file of another user",
       [&] {
         korrin::writeBatchPermission(true);
         ASSERT_EQ(::chown(rights.c_str(), 65534, 65534), 0);
       },
       "the file " + rights + " belongs to user 65534", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && ::geteuid() != 0) continue;
    // Each case starts from the fixture's file, which holds only the developer account.
    ::chmod(rights.c_str(), 0644);
    // Only root can take the file back, and only root runs the case that gives it away.
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(rights.c_str(), 0, 0), 0);
    }
    {
      // The value is removed rather than set to false, since "never allowed" expects it to be
      // unset. The block ends the key's life before setUp touches the same file.
      SettingsKey key = korrin::rightsSettingsForWriting(korrin::kBatchModeSection);
      key.remove(korrin::kBatchModeEnabledValue);
      key.sync();
    }
    c.setUp();
    // Emptying the log keeps an earlier case's lines out of this case's searches. The file must
    // exist, as resize_file throws otherwise.
    fs::resize_file(f.file("logs/logs.txt"), 0);
    // The raw bytes reveal even a rewrite that leaves the content equal; the dump compares the
    // content itself.
    const std::string databaseBefore = fileBytes(f.database());
    const std::string dumpBefore = f.sql(".dump");
    chain.clearReceived();
    bool windowShown = false;
    // This window should not appear. If it does, closing it lets run return, so the test fails
    // instead of hanging.
    f.onWindow("frmMain", [&](QWidget* main) {
      windowShown = true;
      ShellFixture::closeAndLogOut(main);
    });

    EXPECT_EQ(f.run(batch({"one.mmp"})), shell::kExitFailure);
    EXPECT_FALSE(windowShown);
    const std::string log = f.logText();
    // The text stops after the reason because some reasons are only beginnings: "other than" is
    // followed in the log by the permitted owner. The ending is therefore looked for separately.
    const std::string refusal =
        "Batch mode is not allowed on this machine, so the programs one.mmp started by "
        "operating-system user " +
        shell::operatingSystemUser() +
        " are not run: an administrator allows batch runs with \"tavlo-accounts batch on\", "
        "which sets " +
        korrin::batchPermissionSettingName() + ", and " + c.reason;
    EXPECT_NE(log.find(refusal), std::string::npos) << log;
    EXPECT_NE(log.find(". Exiting the application..."), std::string::npos) << log;
    // Each of these lines belongs to a stage after the permission check, so finding one means the
    // start went too far.
    for (const char* line : {"Batch mode: operating-system user", "Loading data.mdb database.",
                             "Trying to connect to motors...", "Running program"})
      EXPECT_EQ(log.find(line), std::string::npos) << line;
    EXPECT_NE(session().userName(), "Batch User");
    EXPECT_EQ(fileBytes(f.database()), databaseBefore);
    EXPECT_EQ(f.sql(".dump"), dumpBefore);
    EXPECT_EQ(chain.receivedBytes(), "");
    EXPECT_TRUE(windows.empty());
  }
}

// Each word is a file of the programs folder, checked in order; the first that is not ends the
// start before the database is loaded.
TEST_F(BatchStartTest, AMissingOrStrayProgramNameEndsTheStartBeforeTheDatabase) {
  // With permission given, only the program names can end the start.
  korrin::writeBatchPermission(true);
  writeProgram("one.mmp", "Sub Main\n  probe.note \"one\"\nEnd Sub\n");
  // This file and outside.mmp really exist, so their refusal comes from where they lie and not
  // from a missing file.
  f.library().folder().write("data/secret.mmp", "Sub Main\nEnd Sub\n");
  const std::string outside = f.library().folder().write("outside.mmp", "Sub Main\nEnd Sub\n");
  const std::string programs = f.file("programs");
  struct Case {
    std::vector<std::string> words;
    std::string line;
  };
  const auto stray = [&](const std::string& word) {
    return "Program " + word + " is not the name of a file of the programs folder " + programs +
           ". Exiting the application...";
  };
  // In the first case one.mmp passes, missing.mmp ends the start and gone.mmp is not reached. In
  // the fourth, one.mmp passes again, then "sub/../.." climbs from programs/sub to the folder
  // above programs, where outside.mmp lies.
  const Case cases[] = {
      {{"one.mmp", "missing.mmp", "gone.mmp"},
       "Program " + programs + "/missing.mmp is not found. Exiting the application..."},
      {{"../data/secret.mmp"}, stray("../data/secret.mmp")},
      {{"..\\data\\secret.mmp"}, stray("..\\data\\secret.mmp")},
      {{"one.mmp", "sub/../../outside.mmp"}, stray("sub/../../outside.mmp")},
      {{outside}, stray(outside)},
      {{"*.mmp"}, stray("*.mmp")},
  };
  const std::string dumpBefore = f.sql(".dump");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    fs::resize_file(f.file("logs/logs.txt"), 0);
    bool windowShown = false;
    f.onWindow("frmMain", [&](QWidget* main) {
      windowShown = true;
      ShellFixture::closeAndLogOut(main);
    });
    EXPECT_EQ(f.run(batch(c.words)), shell::kExitFailure);
    EXPECT_FALSE(windowShown);
    const std::string log = f.logText();
    EXPECT_NE(log.find(c.line), std::string::npos) << log;
    // The first bad name ends the check.
    const size_t exiting = log.find("Exiting the application...");
    // The search resumes one character past the first match: with a match at 40 it starts at 41,
    // so only a second message can be found.
    EXPECT_EQ(log.find("Exiting the application...", exiting + 1), std::string::npos) << log;
    for (const char* line : {"Loading data.mdb database.", "Trying to connect to motors..."})
      EXPECT_EQ(log.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(f.sql(".dump"), dumpBefore);
  EXPECT_EQ(chain.receivedBytes(), "");
  EXPECT_TRUE(windows.empty());
}

// The rule works on the name's text, and an accepted name is appended to the folder unchanged:
// "./a.mmp" keeps its dot and "sub\a.mmp" its backslash. Two dots are refused as a whole path
// part, with either slash, but not inside a name such as "a..b.mmp". A leading slash or backslash,
// a wildcard and an empty name are refused too.
TEST(BatchProgramPath, OnlyFileNamesBelowTheProgramsFolderArePrograms) {
  const struct {
    const char* name;
    const char* path;  // null: refused
  } cases[] = {
      {"a.mmp", "/p/programs/a.mmp"},
      {"sub/a.mmp", "/p/programs/sub/a.mmp"},
      {"sub\\a.mmp", "/p/programs/sub\\a.mmp"},
      {"./a.mmp", "/p/programs/./a.mmp"},
      {"a..b.mmp", "/p/programs/a..b.mmp"},
      {"", nullptr},
      {"..", nullptr},
      {"../a.mmp", nullptr},
      {"sub/../../a.mmp", nullptr},
      {"..\\a.mmp", nullptr},
      {"/etc/a.mmp", nullptr},
      {"\\a.mmp", nullptr},
      {"a?.mmp", nullptr},
      {"*", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string> path = shell::batchProgramPath("/p/programs", c.name);
    if (c.path) {
      ASSERT_TRUE(path.has_value());
      EXPECT_EQ(*path, c.path);
    } else {
      // The message is evaluated only when the expectation fails, which is when path holds a value
      // to print.
      EXPECT_FALSE(path.has_value()) << *path;
    }
  }
}

// A full batch run: the session, the batch database with the real motors and the real external
// I/O, the programs opened minimised in command-line order, and the end when the main window
// closes with a program still running.
TEST_F(BatchStartTest, RunsTheNamedProgramsMinimisedUntilTheMainWindowCloses) {
  korrin::writeBatchPermission(true);
  // The interactive database points elsewhere; the batch database at the chain, with the virtual
  // motors an interactive run left in it.
  fs::copy_file(f.database(), f.file("data/batch.mdb"));
  // The copy was made while the port still named the emulator. From here the interactive database
  // points at a missing device, so a successful connection shows that the batch database was used.
  f.setConfigValue("port", f.file("no-such-device"));
  sqlite3Cli(f.file("data/batch.mdb"),
             "UPDATE Config SET keyValue = '2' WHERE keyName = 'softwareMotors';");
  shell::saveState("BatchDatabase", "batch.mdb");
  writeProgram("one.mmp", "Sub Main\n  probe.note \"one\"\nEnd Sub\n");
  // Nothing in this test releases "never", so this program is still running when the main window
  // closes.
  writeProgram("two.mmp", "Sub Main\n  probe.note \"two\"\n  probe.waitFor \"never\"\nEnd Sub\n");

  bool mainMinimised = false;
  std::vector<bool> programsMinimised;
  std::vector<std::string> files;
  std::string userName, connectTime;
  int16_t role = 0;
  // The starting values are the opposite of what is expected, so a handler that did not run cannot
  // pass for a success.
  bool realIO = false, simulation = true;
  std::string setUp;
  f.onWindow("frmMain", [&](QWidget* main) {
    mainMinimised = main->isMinimized();
    // Program two is named first and does not end, so "one" can be noted only if the programs run
    // side by side.
    ASSERT_TRUE(runMainLoopUntil(
        [&] { return probe->has("one") && probe->isWaiting("never") && windows.size() == 2; }));
    // A window that is already gone counts as not minimised.
    for (const QPointer<StandInProgramWindow>& w : windows)
      programsMinimised.push_back(w && w->isMinimized());
    for (const auto& w : static_cast<shell::MainWindow*>(main)->application()->threadedWindows())
      files.push_back(w->getFileName());
    userName = session().userName();
    role = session().userRole();
    connectTime = session().connectTime();
    korrin::Library& library = f.library().library();
    // The cast gives null if the slot holds another kind of object, which tells the real external
    // I/O apart.
    realIO = std::dynamic_pointer_cast<korrin::IOData>(
                 library.object(korrin::LibrarySlot::IOData)) != nullptr;
    simulation = library.flags().simulation;
    setUp = chain.receivedBytes();
    // The set-up traffic has been copied, and clearing it means the later search for BAUD9600 sees
    // only what closing sent.
    chain.clearReceived();
    ShellFixture::closeAndLogOut(main);
  });
  bool interactive = false;
  // A batch run must not ask anybody anything. Should one of these windows open, it is noted and
  // closed so that the run does not wait.
  for (const char* name : {"frmSplash", "frmLogin"})
    f.onWindow(name, [&](QWidget* w) {
      interactive = true;
      w->close();
    });

  EXPECT_EQ(f.run(batch({"two.mmp", "one.mmp"})), shell::kExitSuccess);
  EXPECT_FALSE(interactive);
  EXPECT_TRUE(mainMinimised);
  // Comparing whole vectors also checks that there were exactly two windows.
  EXPECT_EQ(programsMinimised, (std::vector<bool>{true, true}));
  EXPECT_EQ(files,
            (std::vector<std::string>{f.file("programs/two.mmp"), f.file("programs/one.mmp")}));
  EXPECT_EQ(userName, "Batch User");
  EXPECT_EQ(role, korrin::UserRoles::EXPERT);
  EXPECT_FALSE(connectTime.empty());
  EXPECT_TRUE(realIO) << "a batch run has the real external I/O";
  EXPECT_FALSE(simulation);
  EXPECT_NE(setUp.find("\x80"
                       "ZS\r"),
            std::string::npos)
      << "the motors were reset";

  // The closing stopped the waiting program and closed both windows; the chain is at 9600.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (const QPointer<StandInProgramWindow>& w : windows)
    EXPECT_TRUE(w.isNull());
  // The literal is split after \x80 because B and A are hexadecimal digits and would otherwise be
  // read as part of the escape.
  EXPECT_NE(chain.receivedBytes().find("\x80"
                                       "BAUD9600\r"),
            std::string::npos);
  for (int i = 1; i <= 3; ++i)
    EXPECT_EQ(chain.motor(i).baudRate, 9600) << i;

  const std::string log = f.logText();
  // Collects where each line starts in the log; rising positions, such as 0, 90 and 140, prove
  // that the stages came in this order.
  std::vector<size_t> at;
  for (const std::string& line :
       {"Batch mode: operating-system user " + shell::operatingSystemUser() +
            " runs the programs two.mmp one.mmp as Batch User.",
        std::string("Loading batch.mdb database."),
        std::string("The batch database holds \"softwareMotors\" = \"2\""),
        std::string("Trying to connect to motors..."), std::string("Connected to motors."),
        std::string("Running program two.mmp"), std::string("Running program one.mmp")}) {
    at.push_back(log.find(line));
    EXPECT_NE(at.back(), std::string::npos) << line << "\n" << log;
  }
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << log;
  for (const char* line : {"Loading SMP syntax file...", "Loading data.mdb database.",
                           "Got error -> ", "Can't run program"})
    EXPECT_EQ(log.find(line), std::string::npos) << line;
}

// The same with the program's own window: two programs, one writing a file and one still running
// (a loop on the motors' position) when the main window closes; the closing stops it, its window
// closes, no window is left and the chain is at 9600.
TEST(BatchStartWithProgramWindows, ClosingTheMainWindowStopsTheRunningProgramAndClosesItsWindow) {
  ShellFixture f;
  MotorChainEmulator chain({.motors = 2});
  f.setConfigValue("port", chain.portName());
  program::registerProgramClasses();
  korrin::writeBatchPermission(true);
  const std::string written = f.file("written.txt");
  f.library().folder().write("programs/writer.mmp", "Sub Main\n  Open \"" + written +
                                                        "\" For Output As #1\n  Print #1, "
                                                        "\"done\"\n  Close #1\nEnd Sub\n");
  // Each turn of the endless loop asks for the position, which makes the running program visible
  // as traffic on the chain.
  f.library().folder().write("programs/looper.mmp",
                             "Sub Main\n  Dim p As Long\n  Do\n    p = "
                             "tavlo.CurrentPoint.x\n  Loop\nEnd Sub\n");

  std::vector<QPointer<QWidget>> programWindows;
  std::vector<bool> minimised;
  bool loopRan = false;
  f.onWindow("frmMain", [&](QWidget* main) {
    auto* application = static_cast<shell::MainWindow*>(main)->application().get();
    ASSERT_TRUE(runMainLoopUntil([&] {
      // The whole content is compared, so a file that is still empty or half written keeps the
      // wait going.
      if (TempLibrary::readAll(written) != "done\r\n") return false;
      for (const auto& w : application->threadedWindows())
        if (w->window() && w->window()->engine().running()) return true;
      return false;
    }));
    for (const auto& w : application->threadedWindows()) {
      programWindows.emplace_back(&w->window()->widget());
      minimised.push_back(w->window()->widget().isMinimized());
    }
    // The engine found running might still be the writer's. Fresh bytes after this clearing show
    // that the looper is at work when the window is closed.
    chain.clearReceived();
    loopRan = runMainLoopUntil([&] { return !chain.receivedBytes().empty(); });
    ShellFixture::closeAndLogOut(main);
  });

  program::ProgramOptions options = f.options();
  options.arguments = {"writer.mmp", "looper.mmp"};
  EXPECT_EQ(f.run(options), shell::kExitSuccess);
  EXPECT_EQ(minimised, (std::vector<bool>{true, true}));
  EXPECT_TRUE(loopRan) << "the running program read the motors' positions";
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Without this check, an empty list would let the loop below pass without testing anything.
  ASSERT_EQ(programWindows.size(), 2u);
  for (const QPointer<QWidget>& w : programWindows)
    EXPECT_TRUE(w.isNull()) << "a program window is left";
  EXPECT_NE(chain.receivedBytes().find("\x80"
                                       "BAUD9600\r"),
            std::string::npos);
  for (int i = 1; i <= 2; ++i)
    EXPECT_EQ(chain.motor(i).baudRate, 9600) << i;
  const std::string log = f.logText();
  // Stopping the looper must neither run into the time limit nor be logged as a program error.
  EXPECT_EQ(log.find("A program did not end within"), std::string::npos) << log;
  EXPECT_EQ(log.find("stopped at line"), std::string::npos) << log;
}

}  // namespace
}  // namespace tavlo::testing
