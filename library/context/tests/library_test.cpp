/*
 * Checks the life of the motion library from start to shutdown: the singletons a start makes, what
 * a restart or a failed database bootstrap leaves, and how the hidden hosts load. One library runs
 * per process and is reached through Library, so each test holds a TempLibrary that starts one in
 * a temporary folder and ends it with the scope. Factories and load steps are handed over in
 * LibraryOptions before the start, which lets a test record or replace what gets made. Two tests
 * use hosts with no library around them, and the last runs a separate program, since what happens
 * after main returns cannot be seen from inside.
 */
#include "library/context/library.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "library/context/server.h"
#include "library/foundation/error.h"
#include "library/foundation/user.h"
#include "library/foundation/utils.h"
#include "library/motion/linear_slides.h"
#include "library/settings/database.h"
#include "library/settings/settings_schema.h"
#include "platform/member_table.h"
#include "testsupport/sqlite_cli.h"
#include "testsupport/temp_library.h"

namespace korrin {
namespace {

using tavlo::testing::TempLibrary;

// Folders, the basic singletons and an empty chain must be there right after the start, before any
// database is loaded.
TEST(LibraryTest, StartCreatesTheSingletonsInTheProgramFolder) {
  TempLibrary lib;
  Library& library = lib.library();
  EXPECT_EQ(library.folders().program, lib.folder().path().string());
  EXPECT_EQ(library.folders().logs, lib.file("logs"));
  EXPECT_EQ(library.folders().programs, lib.file("programs"));
  EXPECT_EQ(library.folders().data, lib.file("data"));
  ASSERT_TRUE(library.utils() && library.user() && library.log() && library.error() &&
              library.linearSlides());
  EXPECT_EQ(library.log()->filePath(), lib.file("logs/logs.txt"));
  EXPECT_EQ(library.linearSlides()->motors()->count(), 0);
  EXPECT_FALSE(library.flags().simulation);
  // The first line of a fresh file is the start line; nothing of the database yet.
  const std::string text = lib.logText();
  // Exactly one line break means the start wrote its own line and nothing else. That line ends
  // with a run of 46 equals signs.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  EXPECT_NE(text.find(std::string(46, '=') + "\r\n"), std::string::npos);
}

// The role belongs to the session: as DEVELOPER the user gets developer messages logged, and after
// the restart the role is unset and the same question is answered with no. The log file, in
// contrast, is continued and not replaced.
TEST(LibraryTest, EachStartIsFreshAndLogsGoThroughTheRunningLibrary) {
  TempLibrary first;
  first.library().user()->setUserRole(UserRoles::DEVELOPER);
  logMessage(LogLevel::info, "to the first library");
  EXPECT_TRUE(doLogMessage(LogLevel::DEVELOPER));
  first.restart();
  EXPECT_EQ(first.library().user()->userRole(), UserRoles::NOTSET) << "a new session";
  EXPECT_FALSE(doLogMessage(LogLevel::DEVELOPER));
  // Both starts wrote to the same file, each with its start line.
  const std::string text = first.logText();
  EXPECT_NE(text.find("] to the first library\r\n"), std::string::npos);
  size_t starts = 0;
  // The search goes on behind the whole run of 46 signs, so one start line cannot be counted
  // twice.
  for (size_t at = text.find(std::string(46, '=')); at != std::string::npos;
       at = text.find(std::string(46, '='), at + 46))
    ++starts;
  EXPECT_EQ(starts, 2u);
}

// The slides log a line while they end, so the log has to be closed after them. Comparing the two
// positions in the text proves that order. The role is set first because it decides which levels
// are logged.
TEST(LibraryTest, ShutdownEndsTheSlidesBeforeTheLog) {
  TempLibrary lib;
  lib.library().user()->setUserRole(UserRoles::DEBUGONLY);
  Library::shutdown();
  EXPECT_EQ(Library::running(), nullptr);
  const std::string text = lib.logText();
  const size_t slides = text.find("] Terminating korrin.LinearSlides\r\n");
  const size_t last = text.find("] Last Log Message before log terminates.\r\n");
  ASSERT_NE(slides, std::string::npos) << text;
  ASSERT_NE(last, std::string::npos) << text;
  EXPECT_LT(slides, last);
  // Logging without a running library is dropped, not an error, and starts nothing.
  logMessage(LogLevel::Error, "nobody listens");
  EXPECT_EQ(Library::running(), nullptr);
}

// The two ways to the library differ when none runs: running() answers null, while current()
// throws. Neither may start a library as a side effect, which is checked again after each attempt.
TEST(LibraryTest, OutsideARunningLibraryItIsReachedWithAClearErrorAndNoneStarts) {
  { TempLibrary lib; }
  // An assertion and not an expectation, since all that follows rests on no library being left
  // from the scope above.
  ASSERT_EQ(Library::running(), nullptr);
  try {
    Library::current();
    ADD_FAILURE() << "no error";
  } catch (const std::logic_error& e) {
    EXPECT_NE(std::string(e.what()).find("No motion library is running"), std::string::npos)
        << e.what();
  }
  // The failed call to current() must not have started a library on its way.
  EXPECT_EQ(Library::running(), nullptr);
  // A late call that needs the library, such as the slides' database bootstrap, fails alike.
  LinearSlides slides;
  // Slides can be made without a library; it is the bootstrap that needs one and must fail with
  // the same kind of error.
  EXPECT_THROW(slides.databaseRelatedInit("data.mdb"), std::logic_error);
  EXPECT_EQ(Library::running(), nullptr);
}

// An object of a class the library does not have yet.
class Stand final : public tavlo::Dispatch {
 public:
  const tavlo::ClassInfo& classInfo() const override {
    static const tavlo::ClassInfo info("Stand");
    return info;
  }
};

// The member of the entry object that hands out each start slot's object.
const std::pair<LibrarySlot, const char*> kServerMembers[] = {
    {LibrarySlot::Coordinates, "Coordinates"},
    {LibrarySlot::Measurement, "Measurement"},
    {LibrarySlot::Ethernet, "Ethernet"},
    {LibrarySlot::ProgramData, "ProgramData"},
    {LibrarySlot::Calibration, "Calibration"},
    {LibrarySlot::SingleMotorProgram, "SingleMotorProgram"},
    {LibrarySlot::Commands, "Commands"},
    {LibrarySlot::DevCommands, "DevCommands"},
    {LibrarySlot::DataImporter, "DataImporter"},
    {LibrarySlot::Excel, "Excel"},
    {LibrarySlot::LinearSlides, "getLinearSlides"},
};

// Every start slot filled by a factory that records its call: the library's own class where it
// has one, a stand-in for the others.
TEST(LibraryTest, TheStartRoutineFillsEverySlotInItsOrder) {
  // Declared before the library because the factories write into it through a reference.
  std::vector<std::string> order;
  LibraryOptions options;
  options.parts = [&order](LibraryParts& parts) {
    // Relies on the start slots being numbered without a gap from 0 up to Server. A start slot
    // added behind Server would be missed here.
    for (size_t i = 0; i <= static_cast<size_t>(LibrarySlot::Server); ++i) {
      const auto slot = static_cast<LibrarySlot>(i);
      parts.fill(slot, [&order, slot, own = parts.factory(slot)](const LibraryParts& all) {
        order.emplace_back(slotName(slot));
        return own ? own(all) : std::make_shared<Stand>();
      });
    }
  };
  TempLibrary lib(options);
  Library& library = lib.library();
  // Vector equality checks order and completeness together: a slot skipped, doubled or moved
  // fails. Server comes last, when the objects it hands out have been made.
  EXPECT_EQ(order, (std::vector<std::string>{"Coordinates", "PathCache", "Measurement", "Ethernet",
                                             "ProgramData", "Calibration", "SingleMotorProgram",
                                             "Commands", "DevCommands", "Error", "DataImporter",
                                             "Excel", "LinearSlides", "Server"}));
  ASSERT_NE(library.server(), nullptr);
  // The entry object has to hand out the very object in the slot, not another of the same class.
  // The null check comes first, since two nulls would also be equal.
  for (const auto& [slot, member] : kServerMembers) {
    EXPECT_NE(library.object(slot), nullptr) << member;
    EXPECT_EQ(tavlo::getMember(*library.server(), member).toObject(), library.object(slot))
        << member;
  }
  EXPECT_EQ(library.object(LibrarySlot::Server), library.server());
  // Nothing of the database yet.
  for (LibrarySlot slot : {LibrarySlot::Hmi, LibrarySlot::Vision, LibrarySlot::Serial,
                           LibrarySlot::External, LibrarySlot::IOData})
    EXPECT_EQ(library.object(slot), nullptr) << slotName(slot);
}

// An empty factory is a valid way to leave a slot out: the start goes through, and the entry
// object's member then gives a null object instead of an error.
TEST(LibraryTest, AnEmptySlotCreatesNothingAndTheServerHandsOutNone) {
  LibraryOptions options;
  options.parts = [](LibraryParts& parts) { parts.fill(LibrarySlot::Excel, {}); };
  TempLibrary lib(options);
  EXPECT_EQ(lib.library().excel(), nullptr);
  EXPECT_EQ(tavlo::getMember(*lib.library().server(), "Excel").toObject(), nullptr);
  // The library as registered fills every slot again.
  lib.restart(LibraryOptions{});
  // The emptied slot belonged to the options of that one start, so default options bring the
  // registered factories back.
  for (LibrarySlot slot :
       {LibrarySlot::Commands, LibrarySlot::DevCommands, LibrarySlot::ProgramData})
    EXPECT_NE(lib.library().object(slot), nullptr) << slotName(slot);
  EXPECT_NE(lib.library().excel(), nullptr);
}

// Sets all five flags and restarts, so a flag that outlived its library would show. The flags are
// fetched again afterwards, as the earlier reference belongs to the ended library.
TEST(LibraryTest, EveryStartClearsTheFlagsAndMakesNewSingletons) {
  TempLibrary lib;
  LibraryFlags& flags = lib.library().flags();
  EXPECT_FALSE(flags.programStop || flags.motionStop || flags.pause || flags.simulation ||
               flags.simulationMute);
  flags = {true, true, true, true, true};
  // These pointers keep the old objects alive over the restart, so new ones cannot reuse their
  // addresses. The old slides must also still answer, with no motors, after their library has
  // ended.
  const auto slides = lib.library().linearSlides();
  const auto coordinates = lib.library().coordinates();
  lib.restart();
  const LibraryFlags& fresh = lib.library().flags();
  EXPECT_FALSE(fresh.programStop || fresh.motionStop || fresh.pause || fresh.simulation ||
               fresh.simulationMute);
  EXPECT_NE(lib.library().linearSlides(), slides);
  EXPECT_NE(lib.library().coordinates(), coordinates);
  EXPECT_EQ(slides->motors()->count(), 0);
}

// The first load runs "timer" and fails in "socket"; the second resumes at "socket" and goes on to
// "serial"; the third does nothing. That gives timer, socket, socket, serial: a finished step is
// not repeated, and the host counts as loaded once the last one is through.
TEST(HiddenHostTest, StepsRunInOrderOnceAndAFailedStepIsTriedAgain) {
  HiddenHost host("frmInvisible1");
  std::vector<std::string> ran;
  bool failOnce = true;
  host.addLoadStep("timer", [&](HiddenHost& h) {
    ran.push_back("timer");
    h.keep("timer", std::make_shared<int>(10));
  });
  host.addLoadStep("socket", [&](HiddenHost&) {
    // Noted before the throw, so the failed try appears in the list as well.
    ran.push_back("socket");
    // exchange() returns the old value and clears the flag, so the step throws on its first run
    // alone.
    if (std::exchange(failOnce, false)) throw std::runtime_error("no socket");
  });
  host.addLoadStep("serial", [&](HiddenHost&) { ran.push_back("serial"); });
  EXPECT_EQ(host.loadSteps(), (std::vector<std::string>{"timer", "socket", "serial"}));
  EXPECT_THROW(host.load(), std::runtime_error);
  EXPECT_FALSE(host.isLoaded());
  host.load();
  EXPECT_TRUE(host.isLoaded());
  host.load();
  EXPECT_EQ(ran, (std::vector<std::string>{"timer", "socket", "socket", "serial"}));
  ASSERT_NE(host.part<int>("timer"), nullptr);
  EXPECT_EQ(*host.part<int>("timer"), 10);
  // Asking for a part under the wrong type gives null, just as asking for a name under which
  // nothing was kept.
  EXPECT_EQ(host.part<double>("timer"), nullptr) << "another type";
  EXPECT_EQ(host.part<int>("socket"), nullptr);
}

// part() loads the host by itself when that has not happened yet, so callers need not call load()
// first. The count of 1 shows that neither keep() inside the step nor the later load() runs the
// step again.
TEST(HiddenHostTest, AnyUseOfAHostLoadsIt) {
  HiddenHost host("frmInvisible2");
  int loads = 0;
  host.addLoadStep("modbus", [&](HiddenHost& h) {
    ++loads;
    h.keep("slave", std::make_shared<std::string>("slave"));
  });
  EXPECT_EQ(*host.part<std::string>("slave"), "slave");
  EXPECT_TRUE(host.isLoaded());
  host.load();
  EXPECT_EQ(loads, 1);
}

// Starting the library registers the hosts without loading them; here the use of a part does that,
// with no bootstrap. An unknown name gives null, and so does a known one after the shutdown.
TEST(HiddenHostTest, TheLibraryHandsOutItsHostsByName) {
  LibraryOptions options;
  options.parts = [](LibraryParts& parts) {
    parts.addLoadStep(HiddenHostSlot::frmInvisible, "ebc",
                      [](HiddenHost& h) { h.keep("ebc", std::make_shared<int>(7)); });
  };
  TempLibrary lib(options);
  const auto host = libraryHiddenHost("frmInvisible");
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host, lib.library().hiddenHost(HiddenHostSlot::frmInvisible));
  EXPECT_FALSE(host->isLoaded()) << "the bootstrap loads the hosts";
  EXPECT_EQ(*host->part<int>("ebc"), 7);
  EXPECT_EQ(libraryHiddenHost("frmInvisible1"),
            lib.library().hiddenHost(HiddenHostSlot::frmInvisible1));
  EXPECT_EQ(libraryHiddenHost("frmMain"), nullptr);
  Library::shutdown();
  EXPECT_EQ(libraryHiddenHost("frmInvisible"), nullptr);
}

// The version can be read only once the new file is open, so this failure comes in the middle of
// the bootstrap. The three objects of the earlier file must be back afterwards, the same instances
// and not fresh copies.
TEST(LibraryTest, AFailedDatabaseBootstrapPutsBackWhatWasLoadedAndASecondOneStartsClean) {
  TempLibrary lib;
  std::filesystem::create_directories(lib.file("data"));
  // A file of a newer schema than the library knows.
  createSettingsDatabase(lib.file("data/new.mdb"));
  tavlo::testing::sqlite3Cli(lib.file("data/new.mdb"),
                             "UPDATE Config SET keyValue = '13' WHERE keyName = 'dbVersion';");
  createSettingsDatabase(lib.file("data/data.mdb"));

  Library& library = lib.library();
  library.bootstrapDatabase("data.mdb");
  const auto database = library.database();
  const auto configuration = library.configuration();
  const auto dataSets = library.dataSets();
  ASSERT_NE(database, nullptr);
  EXPECT_THROW(library.bootstrapDatabase("new.mdb"), tavlo::AutomationError);
  EXPECT_EQ(library.database(), database);
  EXPECT_EQ(library.configuration(), configuration);
  EXPECT_EQ(library.dataSets(), dataSets);

  // Loading the same file name again must still make a new database object. The old one is held
  // above, so the two addresses can be compared.
  library.bootstrapDatabase("data.mdb");
  ASSERT_NE(library.database(), nullptr);
  EXPECT_NE(library.database(), database);
  EXPECT_EQ(library.database()->fileName(), "data.mdb");
  EXPECT_NE(library.configuration(), nullptr);
  EXPECT_NE(library.dataSets(), nullptr);
}

// A process whose library is still running when main returns (its owner never shut it down) ends
// with status 0, and nothing was logged after main returned: with a Qt application around the
// library as in the programs, and without one as in the benchmarks.
TEST(LibraryTest, AProcessThatLeavesItsLibraryRunningEndsCleanly) {
  // The first round passes no extra word, so the program runs without a Qt application; the second
  // adds the word that makes it create one.
  for (const QStringList& words : {QStringList{}, QStringList{"application"}}) {
    SCOPED_TRACE(words.join(" ").toStdString());
    tavlo::testing::ScopedSettingsFolders settings;
    tavlo::testing::TempFolder home;
    std::filesystem::create_directories(home.file("data"));
    // The program loads this file by name from the folder it is given, so the file has to be there
    // before the start.
    createSettingsDatabase(home.file("data/data.mdb"));
    QProcess program;
    // The helper program is expected in the same folder as the test program, and its first
    // argument is the folder to use.
    program.start(QCoreApplication::applicationDirPath() + "/korrin_library_left_running",
                  QStringList{QString::fromStdString(home.path().string())} + words);
    // Waits at most 60 seconds, so a program that hangs on its way out fails the test instead of
    // blocking it.
    ASSERT_TRUE(program.waitForFinished(60000));
    // Checked apart from the exit code, which has a meaning only when the process did not crash.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    const std::string log = TempLibrary::readAll(home.file("logs/logs.txt"));
    // Looks at the end of the log, not just for the line: a message written after main returned
    // would stand behind it.
    EXPECT_TRUE(log.ends_with("The program returns from main.\r\n")) << log;
  }
}

}  // namespace
}  // namespace korrin
